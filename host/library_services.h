// Start-up and shutdown as the shared library runs them, with what it gives them from outside
// the library's code: the host message library it imports (r9sdk, by name: Windows
// r9sdk.dll; Linux a DT_NEEDED libr9sdk.so found beside the library through RUNPATH
// $ORIGIN), and the clock of the asynchronous path. Each build of the shared library defines
// the platform's load hooks (platform/library_hooks.h) in a file built into it alone, so the
// library's code itself refers to no import.
// Thread: the loading thread; no export runs meanwhile.
#pragma once

#include "async/clock.h"
#include "pack/r9sdk.h"

namespace zelk::host {

struct Services {
  MessageLibrary messages;
  const Clock* clock = nullptr;
};

// The modules' starts in order; false when one failed (its message is then what every export
// raises, and the platform refuses the load where it can).
bool StartLibrary(const Services& services);
// The modules' stops in reverse order. processExit: the process is ending and its other
// threads are already gone.
void StopLibrary(bool processExit);

}  // namespace zelk::host
