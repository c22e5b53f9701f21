// Per-connection customer tokens (slKhhToKen): account -> token, matched ignoring ASCII case,
// each token kept with a keyed hash of the password that obtained it (never the password),
// and the asynchronous login's failure markers kept apart from tokens.
// Thread-safe: every member takes the cache's own lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/inter_public.h"

namespace zelk {

// Keyed hash of a password; the key is random per process, so hashes never leave it.
uint64_t PasswordHash(const std::string& password);

class TokenCache {
 public:
  struct Entry {
    std::string value;           // the token, or the failure marker
    bool failureMarker = false;  // a failed login's "account|hh:nn:ss", not a token
    bool hasPasswordHash = false;
    uint64_t passwordHash = 0;
  };

  bool Get(const std::string& account, Entry& out) const;
  // An empty token removes the entry.
  void SetToken(const std::string& account, const std::string& token, const std::string* password);
  void SetFailureMarker(const std::string& account, const std::string& marker);
  void Remove(const std::string& account);
  void Clear();
  int Count() const;

 private:
  struct Line {
    std::string account;
    Entry entry;
  };
  int Find(const std::string& account) const;  // Requires: mu_ held

  mutable std::mutex mu_;
  std::vector<Line> lines_;  // guarded by mu_
};

// slAccoToKhh: account -> customer number as the counter returned it, exact names.
// Thread-safe: every member takes the table's lock.
class AccountTable {
 public:
  std::string GetItemValue(const std::string& account) const;
  void SetItemValue(const std::string& account, const std::string& customerNo);

 private:
  mutable std::mutex mu_;
  TStringListEx lines_;  // guarded by mu_
};

}  // namespace zelk
