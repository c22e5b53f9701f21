// The 1124-byte record a host passes by value to AddConnect, as the public header declares
// it, and the reading of its text fields.
// Thread-safety: a plain record.
#pragma once

#include <cstddef>
#include <string>

#include "include/i_zelk_asyn.h"

namespace zelk {

using ::TConnectInfo;

// A text field read only within its bytes, up to its first 0x00.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

}  // namespace zelk
