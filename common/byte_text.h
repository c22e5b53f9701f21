// Small byte-wise text helpers every layer shares: ASCII case-blind comparison, prefixes,
// hexadecimal digits and fixed-width character fields. GBK bytes are compared as they are.
// Thread-safety: pure functions.
//
//   SameAsciiText("Fund_Account", "fund_account", 12) == true
//   FieldText(info.sHost)   // the text of a char[34] up to its first NUL, never past it
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zelk {

// Whether the n bytes at a and b are equal, ASCII letters compared without regard to case.
// Names mostly come in the same case: equal runs are passed over eight bytes at a time, and
// only bytes that differ are folded.
inline bool SameAsciiText(const char* a, const char* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// memcpy for the short texts copied field by field (names, values, log pieces): a call into
// the C library costs more than the copy itself for texts of a few bytes. Two copies of fixed
// width that may overlap cover every length up to 16.
inline void CopyBytes(char* to, const char* from, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0 && n < 4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
}

// Copies n bytes from p after the first used bytes of s and counts them into used. s keeps its
// size as room from call to call and doubles it when short: the string's own append costs
// more than the copy for pieces this short.
inline void AppendInRoom(std::string& s, size_t& used, const char* p, size_t n) {
  if (s.size() - used < n) s.resize(std::max(2 * s.size(), used + n));
  CopyBytes(&s[used], p, n);
  used += n;
}

inline bool StartsWith(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return s.size() >= n && s.compare(0, n, prefix) == 0;
}

// The value of a hexadecimal digit (either case), or -1.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of a character field of size bytes: up to its first NUL, never past its end.
inline std::string FixedText(const char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n] != '\0') ++n;
  return std::string(field, n);
}

template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FixedText(field, N);
}

}  // namespace zelk
