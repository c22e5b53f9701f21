// The process's counter connections (ConnectList): records handed out lowest free number
// first, never removed while the library is loaded, at most 128.
// Thread-safety: ConnectLock serialises AddConnect and DelConnect and every change of
// Connected; each record's fields are read and written under the list's field lock for a
// moment only, so requests never wait behind a slow connect.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gateway/connect_info.h"
#include "gateway/token_cache.h"
#include "platform/thread.h"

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

  platform::ReentrantLock ConnectLock;

  int Count() const;
  // Raises "List index out of bounds (" + connNo + ")" outside 0..Count()-1.
  ConnectionView View(int connNo) const;
  // Single fields, for the request path (no copy of the record's texts).
  bool IsConnected(int connNo) const;
  uint32_t Handle(int connNo) const;
  std::string Wtfs(int connNo) const;
  TokenCache& Tokens(int connNo);
  void SetBranchNo(int connNo, const std::string& branchNo);
  void SetHandle(int connNo, uint32_t handle, const std::string& address);

  // Requires: ConnectLock held. Claims the first free record or appends one.
  int GetConnectID(const TConnectInfo& info);
  // Takes ConnectLock.
  void SetConnState(int connNo, bool connected);

 private:
  TConnection& At(int connNo) const;  // Requires: mu_ held

  mutable std::mutex mu_;
  std::vector<std::unique_ptr<TConnection>> records_;  // guarded by mu_ (records are stable)
};

// The list's index error text.
std::string ListIndexError(int index);

}  // namespace zelk
