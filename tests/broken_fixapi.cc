// A counter client library that lacks most entry points, for the start-up failure tests.
#ifdef _WIN32
#define BROKEN_EXPORT extern "C" __declspec(dllexport)
#else
#define BROKEN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

BROKEN_EXPORT int Fix_Initialize() { return 1; }
