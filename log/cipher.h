// The reversible password cipher shared with the host (byte-wise chained addition with a
// repeating 7-byte key, enciphered text in uppercase hex + "/" + check digit + "/" + length).
// Thread-safety: pure functions; the key is set during start-up only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zelk {

using CipherKey = std::array<uint8_t, 7>;

// The key used when the setting is absent or malformed; the README states it.
CipherKey DefaultCipherKey();
// 14 hexadecimal digits -> key; false when the text is not exactly that.
bool ParseCipherKey(const std::string& hex, CipherKey& key);
void SetCipherKey(const CipherKey& key);

std::string EncipherText(const std::string& plain);
// The plain text when c has the enciphered form and passes its checks, c itself otherwise.
// Raises zelk::Error for a body that passes the checks but holds no hex digits.
std::string DecipherText(const std::string& c);

}  // namespace zelk
