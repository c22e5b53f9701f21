// The simulated Fix_Encode transformation and its inverse, used to check logins.
// Thread-safety: pure functions.
//
// The text is reversed and every byte moved 17 places along 1..255 ("123456" -> "GFEDCB"),
// so the encoded text has the same length, stays zero-terminated and never equals the clear
// text of a usual password.
#pragma once

#include <string>

namespace zelk::sim {

inline constexpr int kEncodeBufferSize = 64;

// Rewrites the zero-terminated text in buf (kEncodeBufferSize bytes) in place; false, with buf
// untouched, when buf holds no terminating zero.
bool EncodeInPlace(char* buf);
std::string EncodeText(const std::string& clear);
std::string DecodeText(const std::string& encoded);

}  // namespace zelk::sim
