// The platform's load and unload notifications.
#include "host/library_main.h"

#include "platform/platform.h"
#include "platform/thread.h"

#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    // Must precede OnLoad, whose start-up asks for the module's path.
    zelk::platform::SetModuleHandle(instance);
    zelk::platform::WorkerThread::DeferStarts(true);
    const bool ok = zelk::host::OnLoad();
    zelk::platform::WorkerThread::DeferStarts(false);
    return ok ? TRUE : FALSE;
  }
  // On a detach, reserved is non-null when the process is ending and null when the library is
  // being freed.
  if (reason == DLL_PROCESS_DETACH) zelk::host::OnUnload(reserved != nullptr);
  return TRUE;
}
#else
namespace {
int g_anchor;  // any address inside this library names it for ModulePath()

__attribute__((constructor)) void LibraryLoad() {
  zelk::platform::SetModuleHandle(&g_anchor);
  // A constructor cannot refuse the load, so the result is dropped; Library() raises the stored
  // start-up error later.
  zelk::host::OnLoad();
}

__attribute__((destructor)) void LibraryUnload() { zelk::host::OnUnload(false); }
}  // namespace
#endif
