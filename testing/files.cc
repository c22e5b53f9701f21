/*
 * Whole-file byte access for tests, and a scratch folder whose path the constructor settles and
 * Write and Remove then build on.
 */
#include "testing/files.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/platform.h"

namespace zelk::testkit {

namespace fs = std::filesystem;

std::string BinFolder() { return platform::FolderOf(platform::ModulePath()); }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that did not open yields no characters, hence the empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ScratchFolder::ScratchFolder(const std::string& name) {
  // Test binaries run side by side: the clock keeps processes apart, the serial calls.
  static std::atomic<int> serial{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path dir = fs::temp_directory_path() / ("zelk_" + name + "_" + std::to_string(now) +
                                                    "_" + std::to_string(serial++));
  std::error_code ec;
  fs::remove_all(dir, ec);
  // Unlike the removal before it, this raises on failure, so a test does not go on without its
  // folder.
  fs::create_directories(dir);
  // The trailing separator lets Write append a bare file name.
  path_ = dir.string() + platform::kPathSep;
}

ScratchFolder::~ScratchFolder() { Remove(); }

// Errors are dropped, so the destructor can run this again after an explicit call and find nothing
// left.
void ScratchFolder::Remove() {
  std::error_code ec;
  fs::remove_all(fs::path(path_), ec);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string full = path_ + name;
  WriteFileBytes(full, bytes);
  return full;
}

}  // namespace zelk::testkit
