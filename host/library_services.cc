// The library as hosts load it: the imported message library and the platform's clock.
// Built into the shared library only.
#include "host/library_services.h"

#include "platform/library_hooks.h"

namespace zelk::platform {

bool OnLibraryLoad() {
  return host::StartLibrary(host::Services{ImportedMessageLibrary(), &SystemClock()});
}

void OnLibraryUnload(bool processExit) { host::StopLibrary(processExit); }

}  // namespace zelk::platform
