// Waiting in tests for a background writer: polling until a condition holds, and what a
// file or a text holds.
// Thread-safety: none needed; used on the test's own thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "testing/files.h"

namespace zelk::testkit {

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
  return ReadFileBytes(path).find(piece) != std::string::npos;
}

// Occurrences of piece in text, overlapping ones too.
inline size_t CountOf(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

}  // namespace zelk::testkit
