// Per-connection customer tokens (slKhhToKen): account -> token, matched ignoring ASCII case,
// each token kept with a keyed hash of the password that obtained it (never the password),
// and the asynchronous login's failure markers kept apart from tokens. One connection carries
// every customer of its front machine, so both tables are found by hash, not by a walk.
// Thread-safe: every member takes the cache's own lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mutex.h"

namespace zelk {

// Keyed hash of a password; the key is random per process, so hashes never leave it.
uint64_t PasswordHash(const std::string& password);

class TokenCache {
 public:
  struct Entry {
    std::string value;           // the token, or the failure marker
    bool failureMarker = false;  // a failed login's "account|hh:nn:ss", not a token
    double failedAt = 0;         // a failure marker's date-time, so its age spans midnight
    bool hasPasswordHash = false;
    uint64_t passwordHash = 0;
  };

  bool Get(const std::string& account, Entry& out) const EXCLUDES(mu_);
  // An empty token removes the entry.
  void SetToken(const std::string& account, const std::string& token, const std::string* password)
      EXCLUDES(mu_);
  void SetFailureMarker(const std::string& account, const std::string& marker, double failedAt)
      EXCLUDES(mu_);
  void Remove(const std::string& account) EXCLUDES(mu_);
  void Clear() EXCLUDES(mu_);
  int Count() const EXCLUDES(mu_);

 private:
  mutable platform::Mutex mu_;
  // By UpperCase of the account: two accounts are the same exactly when SameText says so.
  std::unordered_map<std::string, Entry> entries_ GUARDED_BY(mu_);
};

// slAccoToKhh: account -> customer number as the counter returned it, exact names. Its lines
// and answers are TStringListEx's, an account holding "=" included.
// Thread-safe: every member takes the table's lock.
class AccountTable {
 public:
  std::string GetItemValue(const std::string& account) const EXCLUDES(mu_);
  void SetItemValue(const std::string& account, const std::string& customerNo) EXCLUDES(mu_);

 private:
  struct Where {
    size_t first, last;  // lines of that name, from the top and from the bottom
  };
  mutable platform::Mutex mu_;
  std::vector<std::string> lines_ GUARDED_BY(mu_);  // name=value, never removed
  // By a line's name, its text before the first "=": a name that holds "=" finds no line.
  std::unordered_map<std::string, Where> byName_ GUARDED_BY(mu_);
};

}  // namespace zelk
