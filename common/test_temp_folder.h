// A scratch folder for tests, beside the test binary, removed again with its contents.
// Thread-safety: one instance per test; not shared.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace zelk {

class TestTempFolder {
 public:
  explicit TestTempFolder(const std::string& name)
      : path_(platform::ExeFolder() + "tmp_" + name + platform::kPathSep) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TestTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestTempFolder(const TestTempFolder&) = delete;
  TestTempFolder& operator=(const TestTempFolder&) = delete;

  // Ends with the path separator.
  const std::string& Path() const { return path_; }

  // Writes bytes exactly as given and returns the file's full path.
  std::string Write(const std::string& fileName, const std::string& bytes) const {
    const std::string full = path_ + fileName;
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
  }

 private:
  std::string path_;
};

}  // namespace zelk
