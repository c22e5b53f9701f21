// Helpers for the log tests: a scratch folder per test, whole-file reads and polling.
// Thread-safety: none needed; used on the test's own thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace zelk::testing {

// A fresh empty folder, removed again by the destructor. Path() ends with the separator.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("zelk_log_" + tag + "_" + std::to_string(++serial) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ScratchDir() { Remove(); }
  void Remove() {  // for a process that ends without running destructors
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path() const { return dir_.string() + platform::kPathSep; }

 private:
  std::filesystem::path dir_;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteWhole(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Polls until done() holds or 10 s have passed; the writer flushes within ~100 ms.
inline bool WaitUntil(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline bool FileHolds(const std::string& path, const std::string& piece) {
  return ReadWhole(path).find(piece) != std::string::npos;
}

inline size_t CountOf(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

}  // namespace zelk::testing
