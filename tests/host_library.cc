/*
 * Derives the test binaries' folder from the path platform::ModulePath reports.
 */
#include "tests/host_library.h"

namespace zelk::testing {

std::string BinFolder() { return platform::FolderOf(platform::ModulePath()); }

}  // namespace zelk::testing
