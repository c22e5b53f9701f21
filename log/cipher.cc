#include "log/cipher.h"

#include <atomic>
#include <chrono>
#include <random>

#include "common/byte_text.h"
#include "common/error.h"

namespace zelk {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

constexpr CipherKey kDefaultKey = {0x5A, 0x4B, 0x31, 0x7C, 0x2E, 0x93, 0x6D};

constexpr uint64_t Pack(const CipherKey& key) {
  uint64_t v = 0;
  for (uint8_t b : key) v = v << 8 | b;
  return v;
}

CipherKey Unpack(uint64_t v) {
  CipherKey key{};
  for (int i = 6; i >= 0; --i) {
    key[static_cast<size_t>(i)] = static_cast<uint8_t>(v & 0xFF);
    v >>= 8;
  }
  return key;
}

// Packed so that a read from any thread sees a whole key. Constant-initialised: on Linux
// start-up runs before this file's dynamic initialisers would, and stores the setting here.
constexpr uint64_t kDefaultKeyPacked = Pack(kDefaultKey);
std::atomic<uint64_t> g_key{kDefaultKeyPacked};

void AppendHex(std::string& out, unsigned v) {
  out += kHex[v >> 4 & 0xF];
  out += kHex[v & 0xF];
}

// Last decimal digit of the sum of the text's byte values.
char CheckDigit(const std::string& body) {
  uint64_t sum = 0;
  for (unsigned char c : body) sum += c;
  return static_cast<char>('0' + sum % 10);
}

// The value of the one or two hex digits at body[at]; the platform's conversion error when
// they are none.
int PairValue(const std::string& body, size_t at) {
  const std::string pair = body.substr(at, 2);
  int v = 0;
  for (unsigned char c : pair) {
    int d = HexDigitValue(static_cast<char>(c));
    if (d < 0) throw Error("'" + pair + "' is not a valid integer value");
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

CipherKey DefaultCipherKey() { return kDefaultKey; }

bool ParseCipherKey(const std::string& hex, CipherKey& key) {
  if (hex.size() != 14) return false;
  CipherKey k{};
  for (size_t i = 0; i < k.size(); ++i) {
    int hi = HexDigitValue(hex[2 * i]);
    int lo = HexDigitValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    k[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  key = k;
  return true;
}

void SetCipherKey(const CipherKey& key) { g_key.store(Pack(key), std::memory_order_relaxed); }

std::string EncipherText(const std::string& plain) {
  if (plain.empty()) return plain;
  const CipherKey key = Unpack(g_key.load(std::memory_order_relaxed));
  // Seeded from the clock on every call, as the host's side does.
  std::minstd_rand gen(static_cast<std::minstd_rand::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count() ^
      std::random_device{}()));
  unsigned s = std::uniform_int_distribution<unsigned>(0, 255)(gen);

  std::string body;
  body.reserve(2 + 2 * plain.size());
  AppendHex(body, s);
  size_t k = 0;
  for (unsigned char b : plain) {
    k = k < 7 ? k + 1 : 1;
    s = ((s + b) % 255) ^ key[k - 1];
    AppendHex(body, s);
  }
  return body + "/" + CheckDigit(body) + "/" + std::to_string(body.size());
}

std::string DecipherText(const std::string& c) {
  size_t last = c.rfind('/');
  if (last == std::string::npos || last == 0) return c;
  size_t second = c.rfind('/', last - 1);
  if (second == std::string::npos) return c;
  const std::string length = c.substr(last + 1);
  const std::string check = c.substr(second + 1, last - second - 1);
  const std::string body = c.substr(0, second);

  for (unsigned char ch : body)
    if (ch > 'F') return c;
  if (check.size() != 1 || check[0] != CheckDigit(body) || std::to_string(body.size()) != length)
    return c;
  if (body.size() < 4) throw Error("'" + body + "' is not a valid integer value");

  const CipherKey key = Unpack(g_key.load(std::memory_order_relaxed));
  std::string plain;
  plain.reserve(body.size() / 2);
  int prev = PairValue(body, 0);
  size_t k = 0;
  for (size_t at = 2; at < body.size(); at += 2) {
    int cur = PairValue(body, at);
    k = k < 7 ? k + 1 : 1;
    int e = cur ^ key[k - 1];
    plain += static_cast<char>(prev < e ? e - prev : e + 255 - prev);
    prev = cur;
  }
  return plain;
}

}  // namespace zelk
