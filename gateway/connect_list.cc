/*
 * Hands out numbered connection records and reads or changes their fields. Nearly every method
 * takes the field lock, finds its record through At, and copies or sets fields before the lock
 * goes. GetConnectID claims a number by setting Connected and SetConnState(false) frees it again;
 * records are never erased, so a number once given stays valid.
 */
#include "gateway/connect_list.h"

#include "common/error.h"
#include "common/inter_public.h"
#include "log/write_log.h"

namespace zelk {

std::string ListIndexError(int index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

// The caller holds mu_. The sign is tested before the cast to size_t, which would turn -1 into a
// huge index. With two records, 2 raises "List index out of bounds (2)".
TConnection& TConnectList::At(int connNo) const {
  if (connNo < 0 || connNo >= static_cast<int>(records_.size()))
    throw Error(ListIndexError(connNo));
  return *records_[static_cast<size_t>(connNo)];
}

int TConnectList::Count() const {
  platform::MutexLock g(&mu_);
  return static_cast<int>(records_.size());
}

ConnectionView TConnectList::View(int connNo) const {
  platform::MutexLock g(&mu_);
  return static_cast<const ConnectionView&>(At(connNo));
}

bool TConnectList::IsConnected(int connNo) const {
  platform::MutexLock g(&mu_);
  return At(connNo).Connected;
}

uint32_t TConnectList::Handle(int connNo) const {
  platform::MutexLock g(&mu_);
  return At(connNo).ConnHandle;
}

std::string TConnectList::Wtfs(int connNo) const {
  platform::MutexLock g(&mu_);
  return At(connNo).sWtfs;
}

TokenCache& TConnectList::Tokens(int connNo) {
  platform::MutexLock g(&mu_);
  // The reference outlives the lock. It stays good when the list grows, because the vector moves
  // only the owning pointers.
  return At(connNo).slKhhToKen;
}

void TConnectList::SetBranchNo(int connNo, const std::string& branchNo) {
  platform::MutexLock g(&mu_);
  At(connNo).sBranchNo = branchNo;
}

void TConnectList::SetBranchNoReadWtfs(int connNo, std::string_view branchNo, std::string& wtfs) {
  platform::MutexLock g(&mu_);
  TConnection& c = At(connNo);
  c.sBranchNo.assign(branchNo.data(), branchNo.size());
  wtfs.assign(c.sWtfs);
}

void TConnectList::SetHandle(int connNo, uint32_t handle, const std::string& address) {
  platform::MutexLock g(&mu_);
  TConnection& c = At(connNo);
  c.ConnHandle = handle;
  // An empty address keeps the old one: DelConnect passes handle 0 and "".
  if (!address.empty()) c.sAddress = address;
}

int TConnectList::GetConnectID(const TConnectInfo& info) {
  try {
    platform::MutexLock g(&mu_);
    for (size_t i = 0; i < records_.size(); ++i) {
      TConnection& c = *records_[i];
      if (c.Connected) continue;
      c.Connected = true;
      c.sBranchNo = FieldText(info.sBranchNo);
      // Tokens belong to the logins of the number's previous user, so they must not pass to the
      // next.
      c.slKhhToKen.Clear();
      c.sWtfs = FieldText(info.sWtfs);
      return static_cast<int>(i);
    }
    auto c = std::make_unique<TConnection>();
    c->Connected = true;
    c->sBranchNo = FieldText(info.sBranchNo);
    c->sWtfs = FieldText(info.sWtfs);
    c->Index = static_cast<int>(records_.size());
    records_.push_back(std::move(c));
    return records_.back()->Index;
  } catch (const std::exception& e) {
    WriteLog(std::string("GetConnectIDError = ") + e.what());
    throw;
  }
}

void TConnectList::SetConnState(int connNo, bool connected) {
  platform::MutexLock g(&mu_);
  At(connNo).Connected = connected;
}

}  // namespace zelk
