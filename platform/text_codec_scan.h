// Character boundaries in GBK and UTF-8 bytes, so both converters skip bad input alike and
// the mapping file checker reads UTF-8 as they do. Thread-safe: pure functions.
#pragma once

#include <cstddef>

namespace zelk::platform {

// Bytes of the GBK character at p (n > 0 bytes left): 2 for a lead byte with a trail byte,
// else 1. Whether the bytes map to a character is the converter's business.
inline size_t GbkCharLength(const unsigned char* p, size_t n) {
  if (p[0] < 0x81 || p[0] == 0xFF || n < 2) return 1;
  unsigned char t = p[1];
  return (t >= 0x40 && t <= 0xFE && t != 0x7F) ? 2 : 1;
}

// Bytes of the well-formed UTF-8 sequence at p (n > 0 bytes left), or 0 when the bytes do
// not start one (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
inline size_t Utf8SeqLength(const unsigned char* p, size_t n) {
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < len || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < len; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return len;
}

}  // namespace zelk::platform
