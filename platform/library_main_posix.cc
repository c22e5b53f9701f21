// The load and unload notification on Linux: a constructor and a destructor of the shared
// library. The constructor may run before the library's other initialisers, so start-up
// relies on no object that needs one.
#include "platform/library_hooks.h"
#include "platform/platform.h"

namespace {
int g_anchor;  // any address inside this library names it for ModulePath()

__attribute__((constructor)) void LibraryLoad() {
  zelk::platform::SetModuleHandle(&g_anchor);
  zelk::platform::OnLibraryLoad();
}

__attribute__((destructor)) void LibraryUnload() { zelk::platform::OnLibraryUnload(false); }
}  // namespace
