// Folder of the simulated client library's own file, where its default scenario lies.
// Thread-safety: may be called from any thread.
#pragma once

#include <string>

namespace zelk::sim {

// Ends with the path separator; "" when the platform cannot tell.
std::string ModuleFolder();

}  // namespace zelk::sim
