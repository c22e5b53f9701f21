/*
 * Takes one host submission from raw message to a counter request, on the calling host thread. The
 * connection is checked first; then the shared message object is read under messageLock into a
 * record that belongs to this submission alone. Routing, login and sending follow after the lock
 * is released, so a login waiting for the counter does not hold up the reading of other messages.
 * A step label moves along with the work and tells in a raised text how far it got.
 */
#include "async/async_entry.h"

#include <memory>
#include <string>

#include "async/async_login.h"
#include "async/async_send.h"
#include "common/error.h"
#include "common/inter_public.h"
#include "gateway/connect_list.h"
#include "log/write_log.h"
#include "mapping/routing.h"

namespace zelk {

namespace {

void SetErrBuf(char** errBuf, const std::string& text) {
  if (errBuf && *errBuf) StrToCharBuf(*errBuf, 255, text);
}

// The sender number at bytes 6 to 9 of the tag-45 record, little-endian; 0 when it is shorter.
int32_t SendIdOfRecord(const std::string& record) {
  if (record.size() < 10) return 0;
  uint32_t v = 0;
  // The highest byte goes in first: 67 12 00 00 (hex) at bytes 6 to 9 gives 0x1267, sender 4711.
  // The unsigned cast keeps a byte of 0x80 or more from spreading its sign bit.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(record[6 + i]);
  return static_cast<int32_t>(v);
}

// Reads the host's message: false, with the sender number of tag 12, for a message that is
// not a request; otherwise rec gets the front pack and the sender number.
bool ReadMessage(AsyncContext& c, TAsynPackMsg& rec, int frontFuncNo, const void* data,
                 int32_t dataLen, std::string& step, int32_t& droppedSendId)
    EXCLUDES(c.path.messageLock) {
  platform::MutexLock hold(&c.path.messageLock);
  HostMessage& message = c.path.message;
  message.Load(data, dataLen);
  step = "1";
  const int32_t kind = message.IntOf(3);
  if (kind == 1 || kind == 3) {
    droppedSendId = message.IntOf(12);
    return false;
  }
  rec.FrontFuncNo = frontFuncNo;
  step = "1.1";
  UnpackAsynBody(c, rec);
  step = "1.2";
  rec.SendID = message.IntOf(12);
  if (rec.SendID == 0) rec.SendID = SendIdOfRecord(message.BytesOf(45));
  return true;
}

}  // namespace

void UnpackAsynBody(AsyncContext& c, TAsynPackMsg& rec) {
  try {
    // A zero-terminated copy: the version rule reads the pack without being told its length.
    const std::string pack = c.path.message.BytesOf(8);
    const int version = pack.empty() ? 0 : c.path.lib.GetPackVersion(pack.c_str());
    // Raised inside the try, so the handler below puts its own prefix in front and the text starts
    // with 无法解包 twice. An empty pack has version 0 and ends here too.
    if (version != 1) throw Error("无法解包,不支持V2包！");
    rec.Request.Open(pack.data(), static_cast<int32_t>(pack.size()));
  } catch (const std::exception& e) {
    throw Error(std::string("无法解包！") + e.what());
  }
}

int UnAsynEntryEx(AsyncContext& c, int connNo, int frontFuncNo, void* data, int32_t dataLen,
                  char** errBuf) {
  Gateway& g = c.g;
  if (connNo < 0) throw Error(ListIndexError(connNo));
  if (connNo > g.ConnectList.Count() - 1 || !g.ConnectList.IsConnected(connNo)) {
    SetErrBuf(errBuf, "尚未连接成功!");
    return -61;
  }
  // Drawn after the connection check, so a refused connection uses up no message number; a dropped
  // message does use one.
  std::unique_ptr<TAsynPackMsg> rec = NewAsynPackMsg(c.ids, data, dataLen);
  std::string step;
  try {
    int32_t droppedSendId = 0;
    if (!ReadMessage(c, *rec, frontFuncNo, data, dataLen, step, droppedSendId)) {
      WriteLog("丢弃消息：SendID[" + std::to_string(droppedSendId) + "]");
      return 0;
    }
    step = "1.3";
    StrToCharBuf(rec->CounterFuncId, 20, GetFuncID(c.t, rec->Request, frontFuncNo));
    step = "1.4";
    std::string errInfo;
    std::string token;
    if (CustomerLoginAsyn(c, connNo, frontFuncNo, rec->Request, errInfo, token) != 0) {
      StrToCharBuf(rec->ErrText, 255, errInfo);
      step = "3.4";
      SetErrBuf(errBuf, std::string("登录失败:") + rec->ErrText);
      return -59;
    }
    step = "3.41";
    StrToCharBuf(rec->Token, 255, token);
    step = "5";
    rec->SubmitTime = c.clock.Now();
    // On false rec must still hold the record, because its error number and text are read next.
    if (!ExcFunctionAsyn(c, connNo, rec)) {
      SetErrBuf(errBuf, "向柜台请求失败:" + std::to_string(rec->ErrCode) + "," + rec->ErrText);
      step = "3.42";
      return -61;
    }
    return 0;
  } catch (const std::exception& e) {
    const std::string text = "UnAsynEntryEx: [" + step + "]" + e.what();
    SetErrBuf(errBuf, text);
    throw Error(text);
  }
}

}  // namespace zelk
