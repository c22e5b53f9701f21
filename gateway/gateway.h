// Everything the counter side of a request needs: the client library's entry points, the
// settings, the connections and the account -> customer number table.
// Thread-safety: api and settings are read-only after start-up; the members are
// thread-safe as their own headers say.
#pragma once

#include <functional>

#include "gateway/connect_list.h"
#include "gateway/fix_api.h"
#include "gateway/settings.h"
#include "gateway/token_cache.h"

namespace zelk {

struct Gateway {
  FixApi api;
  Settings settings;
  TConnectList ConnectList;
  AccountTable slAccoToKhh;
  // Wakes the asynchronous reply thread once it exists; empty until then.
  std::function<void()> wakeReplyThread;
};

// Releases a gateway session however the scope ends.
class SessionGuard {
 public:
  SessionGuard(const FixApi& api, uint32_t session) : api_(api), session_(session) {}
  ~SessionGuard() {
    if (session_) api_.Fix_ReleaseSession(session_);
  }
  SessionGuard(const SessionGuard&) = delete;
  SessionGuard& operator=(const SessionGuard&) = delete;

 private:
  const FixApi& api_;
  uint32_t session_;
};

}  // namespace zelk
