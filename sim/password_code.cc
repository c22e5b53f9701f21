/*
 * Encoding reverses the text and then rotates its nonzero byte values; decoding does the same with
 * the shift negated, which works because the rotation treats every position alike. The in-place
 * form looks for the terminator first and writes back as many bytes as it read.
 */
#include "sim/password_code.h"

#include <algorithm>
#include <cstring>

namespace zelk::sim {
namespace {

constexpr int kShift = 17;

char Move(char c, int by) {
  // Zero stays zero, and 1..255 wraps within itself: 250 moved by 17 gives (249 + 17 + 255) % 255
  // + 1 = 12. The added 255 keeps the sum from going negative for a shift of -17.
  int b = static_cast<unsigned char>(c);
  if (b == 0) return c;
  return static_cast<char>((b - 1 + by + 255) % 255 + 1);
}

}  // namespace

std::string EncodeText(const std::string& clear) {
  std::string out(clear.rbegin(), clear.rend());
  for (char& c : out) c = Move(c, kShift);
  return out;
}

std::string DecodeText(const std::string& encoded) {
  std::string out(encoded.rbegin(), encoded.rend());
  for (char& c : out) c = Move(c, -kShift);
  return out;
}

bool EncodeInPlace(char* buf) {
  if (!buf) return false;
  const void* end = std::memchr(buf, 0, kEncodeBufferSize);
  if (!end) return false;
  size_t len = static_cast<size_t>(static_cast<const char*>(end) - buf);
  std::string encoded = EncodeText(std::string(buf, len));
  std::copy(encoded.begin(), encoded.end(), buf);
  return true;
}

}  // namespace zelk::sim
