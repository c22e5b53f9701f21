// Where the tool's tests find the stand-in libraries and keep their files: the test
// binary's own folder.
// Thread-safety: pure functions.
#pragma once

#include <fstream>
#include <string>

#include "platform/platform.h"

namespace zelk::host_tool::test_files {

inline std::string BinFolder() { return platform::FolderOf(platform::ModulePath()); }

// "zelk_host_fake_front" (scripted answers) or "zelk_host_fake_partial" (no UniEntry).
inline std::string FakeLibrary(const std::string& name) {
  return BinFolder() + name + ZELK_SHARED_SUFFIX;
}

inline std::string WriteTestFile(const std::string& name, const std::string& text) {
  std::string dir = BinFolder() + "tools_test_tmp";
  platform::CreateDirs(dir);
  std::string path = dir + platform::kPathSep + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace zelk::host_tool::test_files
