/*
 * Opens, tests and closes connections by pairing each record in ConnectList with a handle from the
 * Fix API. AddConnect claims a number first, connects under it, then stores the handle or frees
 * the number when the handle comes back 0. DelConnect closes the handle and frees the number. Both
 * hold ConnectLock throughout, while TestConnect works from a copied view without it.
 */
#include "gateway/connections.h"

#include "common/error.h"
#include "common/inter_public.h"
#include "log/write_log.h"

namespace zelk {

int AddConnect(Gateway& g, const TConnectInfo& info) {
  if (g.ConnectList.Count() >= TConnectList::kMaxConnections) throw Error("超出最大连接数");
  platform::MutexLock lock(&g.ConnectList.ConnectLock);
  // Again under the lock: two host threads that both saw 127 records would otherwise make 129.
  if (g.ConnectList.Count() >= TConnectList::kMaxConnections) throw Error("超出最大连接数");
  // The claim sets Connected while the handle is still 0, so TestConnect on this number returns -1
  // until SetHandle has run.
  const int connNo = g.ConnectList.GetConnectID(info);
  const ConnectionView conn = g.ConnectList.View(connNo);
  const Settings& s = g.settings;
  const std::string address =
      Trim(FieldText(info.sHost)) + "@" + std::to_string(info.iPort) + "/tcp";

  WriteLog("调用 Fix_SetAppInfo 开始");
  g.api.Fix_SetAppInfo(s.AppName.c_str(), s.AppVersion.c_str());
  WriteLog("调用 Fix_SetDefaultInfo 开始");
  // This call takes no handle, yet carries this connection's wtfs. ConnectLock keeps another
  // AddConnect from setting its own values between here and Fix_Connect.
  g.api.Fix_SetDefaultInfo(s.AppName.c_str(), conn.sWtfs.c_str(), s.pszFBDM.c_str(),
                           s.DestFBDM.c_str());
  WriteLog("设置参数柜台：Fix_SetAppInfo- sAppName:" + s.AppName + "sAppVersion:" + s.AppVersion +
           "Fix_SetDefaultInfo- sAppName:" + s.AppName + "sWtfs:" + conn.sWtfs +
           ",pszFBDM:" + s.pszFBDM + ",DestFBDM:" + s.DestFBDM);

  WriteLog("调用 Fix_Connect 开始");
  uint32_t handle = 0;
  try {
    handle =
        g.api.Fix_Connect(address.c_str(), s.ConnUser.c_str(), s.ConnPwd.c_str(), s.ConnOutTime);
  } catch (const std::exception& e) {
    throw Error(std::string("连接柜台网关，调用API：Fix_Connect，出现异常：") + e.what());
  }
  WriteLog("调用 Fix_Connect 结束");
  WriteLog("连接柜台,Fix_Connect:" + address + ",sConnUser:" + s.ConnUser +
           ",sConnPwd:***,lConnOutTime:" + std::to_string(s.ConnOutTime));

  if (handle != 0) {
    g.api.Fix_SetAutoReconnect(handle, 0);
    g.ConnectList.SetHandle(connNo, handle, address);
    g.ConnectList.SetConnState(connNo, true);
    return connNo;
  }
  // Frees the number, so the next AddConnect can claim it again.
  g.ConnectList.SetConnState(connNo, false);
  throw Error("连接不成功!" + std::to_string(handle));
}

int TestConnect(Gateway& g, int connNo) {
  const ConnectionView conn = g.ConnectList.View(connNo);
  if (!conn.Connected || conn.ConnHandle == 0) return -1;
  const uint32_t session = g.api.Fix_AllocateSession(conn.ConnHandle);
  // Released on both outcomes: a failed test must not leave its session behind.
  SessionGuard release(g.api, session);
  g.api.Fix_CreateReq(session, 601012);
  if (g.api.Fix_Run(session)) {
    const int32_t code = g.api.Fix_GetCode(session);
    if (g.wakeReplyThread) g.wakeReplyThread();
    WriteLog("测试连接成功!" + std::to_string(code));
    return 0;
  }
  const int32_t code = g.api.Fix_GetCode(0);
  const std::string msg = GatewayErrMsg(g.api, 0, 512);
  WriteLog("测试连接失败!错误代码=" + std::to_string(code) + ",错误信息:" + msg);
  return -1;
}

int DelConnect(Gateway& g, int connNo) {
  platform::MutexLock lock(&g.ConnectList.ConnectLock);
  const ConnectionView conn = g.ConnectList.View(connNo);
  if (conn.ConnHandle != 0) {
    WriteLog("DelConnect,开始:" + std::to_string(conn.ConnHandle));
    g.api.Fix_Close(conn.ConnHandle);
    WriteLog("DelConnect,完成");
    // With the handle at 0, a second DelConnect on this number skips Fix_Close. It is cleared
    // before Connected, so the number is not free while it still carries a closed handle.
    g.ConnectList.SetHandle(connNo, 0, "");
  }
  g.ConnectList.SetConnState(connNo, false);
  return 0;
}

}  // namespace zelk
