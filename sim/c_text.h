// Small helpers between C strings of the client library's interface and std::string.
// Thread-safety: pure functions.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

namespace zelk::sim {

inline std::string Text(const char* s) { return s ? s : ""; }

inline std::string Num(long long v) { return std::to_string(v); }

// Copies at most size - 1 bytes and a terminating zero into a caller's buffer.
inline void CopyOut(const std::string& s, char* buf, int size) {
  if (!buf || size <= 0) return;
  size_t n = std::min(s.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
}

}  // namespace zelk::sim
