// The load and unload notification on Windows.
#include <windows.h>

#include "platform/library_hooks.h"
#include "platform/platform.h"
#include "platform/thread.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    zelk::platform::SetModuleHandle(instance);
    zelk::platform::WorkerThread::DeferStarts(true);
    const bool ok = zelk::platform::OnLibraryLoad();
    zelk::platform::WorkerThread::DeferStarts(false);
    return ok ? TRUE : FALSE;
  }
  // A non-null reserved: the process is ending, not the library being unloaded.
  if (reason == DLL_PROCESS_DETACH) zelk::platform::OnLibraryUnload(reserved != nullptr);
  return TRUE;
}
