// Loads the built library the way a front host does: by path, entry points by name.
// Thread-safe: the loaded library may be used from any thread; Load/Unload from one.
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/platform.h"

namespace zelk::testing {

// Folder of the test binaries, where the build puts the library and the stand-ins.
std::string BinFolder();

// File name of the library on this platform.
inline std::string LibraryFileName() {
#ifdef _WIN32
  return "i_zelk_asyn.dll";
#else
  return "i_zelk_asyn.so";
#endif
}

}  // namespace zelk::testing
