// Start-up and shutdown of the library, run by the platform's load and unload notifications.
// Thread: the loading thread only; no export runs meanwhile.
#pragma once

namespace zelk::host {

// False when start-up failed (Windows then refuses the load).
bool OnLoad();
// processExit: the process is ending and other threads are already gone.
void OnUnload(bool processExit);

}  // namespace zelk::host
