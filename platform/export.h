// How the library's entry points are declared on each platform.
#pragma once

#ifdef _WIN32
#define ZELK_STDCALL __stdcall
#define ZELK_EXPORT
#else
#define ZELK_STDCALL
#define ZELK_EXPORT __attribute__((visibility("default")))
#endif
