// Pieces of fuzzed input shaped for V1 packs and rules, shared by the fuzz targets.
// Thread-safety: a fuzz target runs on one thread.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <string>

namespace zelk::fuzz {

// Pack items may hold neither 0x00 nor 0x01.
inline std::string Item(FuzzedDataProvider& in, size_t maxLen) {
  std::string s = in.ConsumeRandomLengthString(maxLen);
  for (char& c : s)
    if (c == '\0' || c == '\x01') c = '0';
  return s;
}

// One of the names the rules of a target know, or a fuzzed one.
template <size_t N>
std::string Name(FuzzedDataProvider& in, const char* const (&names)[N]) {
  if (in.ConsumeBool()) return names[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
  return Item(in, 12);
}

}  // namespace zelk::fuzz
