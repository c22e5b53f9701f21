// The library's load and unload notifications (DllMain on Windows, a constructor and a
// destructor on Linux, in library_main_*.cc) call these two functions, which the host
// layer defines: a hook resolved when the library is linked, so that platform/ needs nothing
// above it. The notifications are built into the shared library only, never into the test
// binaries that link the library's code.
// Thread: the loading thread; on Windows inside the loader lock; no export runs meanwhile.
#pragma once

namespace zelk::platform {

// Start-up; false when it failed (Windows then refuses the load).
bool OnLibraryLoad();
// Shutdown. processExit: the process is ending and its other threads are already gone.
void OnLibraryUnload(bool processExit);

}  // namespace zelk::platform
