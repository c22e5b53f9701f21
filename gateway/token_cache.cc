/*
 * Keeps customer tokens with a keyed password hash, and the table of customer numbers. TokenCache
 * upper-cases the account into the map key, and each write replaces the whole entry, so an account
 * holds either a token or a failure marker. AccountTable keeps name=value lines and indexes the
 * first and last line of each name. Keys, hashes and lines are prepared before the lock is taken,
 * which keeps the locked part short.
 */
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
  // The final block holds up to 7 leftover bytes with the length in its top byte. A 10-byte
  // password gives one full block, then 2 bytes and the number 10; an empty one still gets this
  // block.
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
  // Made once on first use, which C++ guards across threads. Hashes can be compared only within
  // one run of the process.
  static const HashKey key;
  return SipHash24(key.k0, key.k1, password);
}

bool TokenCache::Get(const std::string& account, Entry& out) const {
  const std::string key = UpperCase(account);
  platform::MutexLock g(&mu_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  // Copied out under the lock, so the caller holds no reference into the map; on a miss, out is
  // left unchanged.
  out = it->second;
  return true;
}

void TokenCache::SetToken(const std::string& account, const std::string& token,
                          const std::string* password) {
  std::string key = UpperCase(account);
  if (token.empty()) {
    platform::MutexLock g(&mu_);
    entries_.erase(key);
    return;
  }
  Entry e;
  e.value = token;
  // Without a password the flag stays false, and the 0 in passwordHash means nothing.
  if (password) {
    e.hasPasswordHash = true;
    e.passwordHash = PasswordHash(*password);
  }
  platform::MutexLock g(&mu_);
  entries_[std::move(key)] = std::move(e);
}

void TokenCache::SetFailureMarker(const std::string& account, const std::string& marker,
                                  double failedAt) {
  // The fresh entry has no password hash and displaces a token held for the account.
  Entry e;
  e.value = marker;
  e.failureMarker = true;
  e.failedAt = failedAt;
  std::string key = UpperCase(account);
  platform::MutexLock g(&mu_);
  entries_[std::move(key)] = std::move(e);
}

void TokenCache::Remove(const std::string& account) {
  const std::string key = UpperCase(account);
  platform::MutexLock g(&mu_);
  entries_.erase(key);
}

void TokenCache::Clear() {
  platform::MutexLock g(&mu_);
  entries_.clear();
}

int TokenCache::Count() const {
  platform::MutexLock g(&mu_);
  return static_cast<int>(entries_.size());
}

std::string AccountTable::GetItemValue(const std::string& account) const {
  platform::MutexLock g(&mu_);
  const auto it = byName_.find(account);
  if (it == byName_.end()) return "";
  // Reads the first line of the name, up to the next "=": a stored value "3=4" comes back as "3".
  return GetSplitField(lines_[it->second.first], 1, '=');
}

void AccountTable::SetItemValue(const std::string& account, const std::string& customerNo) {
  std::string line = account + "=" + customerNo;
  // An account holding "=" matches no line, so it is appended each time. "a=b" with "1" becomes
  // the line "a=b=1", indexed under "a".
  const size_t eq = account.find('=');
  platform::MutexLock g(&mu_);
  if (eq == std::string::npos) {
    const auto it = byName_.find(account);
    if (it != byName_.end()) {
      // Writes go to the last line of a name while reads use the first. They differ only after an
      // account holding "=" has added another line under the same name.
      lines_[it->second.last] = std::move(line);
      return;
    }
  }
  const size_t at = lines_.size();
  lines_.push_back(std::move(line));
  // try_emplace leaves an existing entry alone, so first keeps its line and only last moves on.
  const auto [it, added] = byName_.try_emplace(account.substr(0, eq), Where{at, at});
  if (!added) it->second.last = at;
}

}  // namespace zelk
