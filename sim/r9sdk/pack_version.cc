#include "sim/r9sdk/pack_version.h"

#include <cstddef>

namespace zelk::r9sdk {
namespace {

// The widest count text a 32-bit count needs ("-2147483648").
constexpr size_t kMaxCountText = 11;

// Reads one count text and its 0x01 from p; returns the bytes taken, 0 when they do not fit.
// Every byte is looked at before the next, so a 0x00 ends the scan.
size_t CountText(const unsigned char* p) {
  size_t i = 0;
  while (i < kMaxCountText && p[i] == ' ') ++i;
  if (i < kMaxCountText && (p[i] == '+' || p[i] == '-')) ++i;
  const size_t digitsFrom = i;
  while (i < kMaxCountText && p[i] >= '0' && p[i] <= '9') ++i;
  if (i == digitsFrom || p[i] != 0x01) return 0;
  return i + 1;
}

}  // namespace

int PackVersion(const void* pack) {
  if (!pack) return 0;
  const auto* p = static_cast<const unsigned char*>(pack);
  const size_t cols = CountText(p);
  return cols && CountText(p + cols) ? 1 : 2;
}

}  // namespace zelk::r9sdk
