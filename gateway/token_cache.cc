#include "gateway/token_cache.h"

#include <random>

#include "common/inter_public.h"

namespace zelk {

namespace {

// SipHash-2-4: a keyed hash, so equal passwords are recognised without keeping them.
uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// clang-format off
void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1; v1 = Rotl(v1, 13); v1 ^= v0; v0 = Rotl(v0, 32);
  v2 += v3; v3 = Rotl(v3, 16); v3 ^= v2;
  v0 += v3; v3 = Rotl(v3, 21); v3 ^= v0;
  v2 += v1; v1 = Rotl(v1, 17); v1 ^= v2; v2 = Rotl(v2, 32);
}
// clang-format on

uint64_t SipHash24(uint64_t k0, uint64_t k1, const std::string& data) {
  uint64_t v0 = 0x736f6d6570736575ULL ^ k0, v1 = 0x646f72616e646f6dULL ^ k1;
  uint64_t v2 = 0x6c7967656e657261ULL ^ k0, v3 = 0x7465646279746573ULL ^ k1;
  const size_t n = data.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t m = 0;
    for (int b = 0; b < 8; ++b)
      m |= static_cast<uint64_t>(static_cast<unsigned char>(data[i + b])) << (8 * b);
    v3 ^= m;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    v0 ^= m;
  }
  uint64_t last = static_cast<uint64_t>(n & 0xff) << 56;
  for (size_t b = 0; i + b < n; ++b)
    last |= static_cast<uint64_t>(static_cast<unsigned char>(data[i + b])) << (8 * b);
  v3 ^= last;
  SipRound(v0, v1, v2, v3);
  SipRound(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int r = 0; r < 4; ++r) SipRound(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

struct HashKey {
  uint64_t k0, k1;
  HashKey() {
    std::random_device rd;
    k0 = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    k1 = (static_cast<uint64_t>(rd()) << 32) ^ rd();
  }
};

}  // namespace

uint64_t PasswordHash(const std::string& password) {
  static const HashKey key;
  return SipHash24(key.k0, key.k1, password);
}

int TokenCache::Find(const std::string& account) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (SameText(lines_[i].account, account)) return static_cast<int>(i);
  return -1;
}

bool TokenCache::Get(const std::string& account, Entry& out) const {
  platform::MutexLock g(&mu_);
  int i = Find(account);
  if (i < 0) return false;
  out = lines_[static_cast<size_t>(i)].entry;
  return true;
}

void TokenCache::SetToken(const std::string& account, const std::string& token,
                          const std::string* password) {
  platform::MutexLock g(&mu_);
  int i = Find(account);
  if (token.empty()) {
    if (i >= 0) lines_.erase(lines_.begin() + i);
    return;
  }
  Entry e;
  e.value = token;
  if (password) {
    e.hasPasswordHash = true;
    e.passwordHash = PasswordHash(*password);
  }
  if (i >= 0)
    lines_[static_cast<size_t>(i)].entry = e;
  else
    lines_.push_back(Line{account, e});
}

void TokenCache::SetFailureMarker(const std::string& account, const std::string& marker,
                                  double failedAt) {
  platform::MutexLock g(&mu_);
  Entry e;
  e.value = marker;
  e.failureMarker = true;
  e.failedAt = failedAt;
  int i = Find(account);
  if (i >= 0)
    lines_[static_cast<size_t>(i)].entry = e;
  else
    lines_.push_back(Line{account, e});
}

void TokenCache::Remove(const std::string& account) {
  platform::MutexLock g(&mu_);
  int i = Find(account);
  if (i >= 0) lines_.erase(lines_.begin() + i);
}

void TokenCache::Clear() {
  platform::MutexLock g(&mu_);
  lines_.clear();
}

int TokenCache::Count() const {
  platform::MutexLock g(&mu_);
  return static_cast<int>(lines_.size());
}

std::string AccountTable::GetItemValue(const std::string& account) const {
  platform::MutexLock g(&mu_);
  return lines_.GetItemValue(account);
}

void AccountTable::SetItemValue(const std::string& account, const std::string& customerNo) {
  platform::MutexLock g(&mu_);
  lines_.SetItemValue(account, customerNo);
}

}  // namespace zelk
