// Opening, testing and closing counter connections for the host.
// Thread-safety: AddConnect and DelConnect are serialised by ConnectLock; TestConnect runs
// on any thread.
#pragma once

#include "gateway/connect_info.h"
#include "gateway/gateway.h"

namespace zelk {

// The connection number; raises "超出最大连接数", "连接柜台网关，调用API：Fix_Connect，出现异常："
// + message, or "连接不成功!" + handle.
int AddConnect(Gateway& g, const TConnectInfo& info);
// 0 when the test function ran on the connection, -1 otherwise. Raises the list's index error.
int TestConnect(Gateway& g, int connNo);
// Always 0. Raises the list's index error.
int DelConnect(Gateway& g, int connNo);

}  // namespace zelk
