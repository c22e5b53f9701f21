// The process's counter connections (ConnectList): records handed out lowest free number
// first, never removed while the library is loaded, at most 128.
// Thread-safety: ConnectLock serialises AddConnect and DelConnect and every change of
// Connected; each record's fields are read and written under the list's field lock for a
// moment only, so requests never wait behind a slow connect. ConnectLock is taken before
// the field lock, never after it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/connect_info.h"
#include "gateway/token_cache.h"
#include "platform/mutex.h"

namespace zelk {

// A record's fields; View hands out copies taken under the field lock.
struct ConnectionView {
  int Index = 0;
  bool Connected = false;
  std::string sBranchNo;
  std::string sWtfs;
  uint32_t ConnHandle = 0;
  std::string sAddress;
};

struct TConnection : ConnectionView {
  TokenCache slKhhToKen;  // thread-safe on its own
};

class TConnectList {
 public:
  static constexpr int kMaxConnections = 128;

  // Not re-entrant: the operations below that need it say so and leave it to the caller.
  platform::Mutex ConnectLock ACQUIRED_BEFORE(mu_);

  int Count() const EXCLUDES(mu_);
  // Raises "List index out of bounds (" + connNo + ")" outside 0..Count()-1.
  ConnectionView View(int connNo) const EXCLUDES(mu_);
  // Single fields, for the request path (no copy of the record's texts).
  bool IsConnected(int connNo) const EXCLUDES(mu_);
  uint32_t Handle(int connNo) const EXCLUDES(mu_);
  std::string Wtfs(int connNo) const EXCLUDES(mu_);
  TokenCache& Tokens(int connNo) EXCLUDES(mu_);
  void SetBranchNo(int connNo, const std::string& branchNo) EXCLUDES(mu_);
  // SetBranchNo, then the record's wtfs into wtfs: a request's header takes both at once.
  void SetBranchNoReadWtfs(int connNo, std::string_view branchNo, std::string& wtfs) EXCLUDES(mu_);
  void SetHandle(int connNo, uint32_t handle, const std::string& address) EXCLUDES(mu_);

  // Claims the first free record or appends one.
  int GetConnectID(const TConnectInfo& info) REQUIRES(ConnectLock) EXCLUDES(mu_);
  void SetConnState(int connNo, bool connected) REQUIRES(ConnectLock) EXCLUDES(mu_);

 private:
  TConnection& At(int connNo) const REQUIRES(mu_);

  mutable platform::Mutex mu_;
  // The records themselves stay where they are until the list goes.
  std::vector<std::unique_ptr<TConnection>> records_ GUARDED_BY(mu_);
};

// The list's index error text.
std::string ListIndexError(int index);

}  // namespace zelk
