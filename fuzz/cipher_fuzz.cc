// Fuzzes the password cipher: any text through DecipherText (only zelk::Error may leave it),
// and the round trip of the input's bytes moved into 1..254 (the range the cipher carries)
// under the default key and under a key made of the input's first bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/error.h"
#include "log/cipher.h"

namespace {

using namespace zelk;

void Check(bool ok) {
  if (!ok) std::abort();
}

void RoundTrip(const std::string& plain) {
  const std::string enciphered = EncipherText(plain);
  std::string back;
  try {
    back = DecipherText(enciphered);
  } catch (const Error&) {
    std::abort();
  }
  Check(back == plain);
  // The enciphered form is hex, "/", a check digit, "/" and the hex length.
  Check(plain.empty() || enciphered.size() > 2 * plain.size() + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SetCipherKey(DefaultCipherKey());
  try {
    (void)DecipherText(text);
  } catch (const Error&) {
  }
  CipherKey parsed{};
  if (ParseCipherKey(text.substr(0, 14), parsed)) SetCipherKey(parsed);
  try {
    (void)DecipherText(text);
  } catch (const Error&) {
  }

  std::string plain = text.substr(0, 256);
  for (char& c : plain) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == 0) c = '\x01';
    if (b == 255) c = '\xFE';
  }
  SetCipherKey(DefaultCipherKey());
  RoundTrip(plain);
  CipherKey key{};
  for (size_t i = 0; i < key.size() && i < size; ++i) key[i] = data[i];
  SetCipherKey(key);
  RoundTrip(plain);
  SetCipherKey(DefaultCipherKey());
  return 0;
}
