/*
 * Sends a counter request without waiting for its reply: it takes a gateway session, creates and
 * fills the request, runs it asynchronously and files the session for the reply collection.
 * ExcFunctionAsyn and ExcFunctionPub put their differences into a Sender and share Send. A refusal
 * returns false with the reason in the record, while an unexpected failure is raised with the step
 * reached. The order at the end is fixed: the front record is registered, then the session is
 * filed, then the reply thread is woken.
 */
#include "async/async_send.h"

#include "async/combined_716.h"
#include "common/error.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "gateway/customer_login.h"
#include "log/write_log.h"
#include "mapping/mapping_file.h"
#include "sync/request_building.h"

namespace zelk {

namespace {

// Holds its texts by value, because the front record they were taken from may belong to the
// pending list before Send has finished with them.
struct Sender {
  bool pub;              // ExcFunctionPub: its own progress texts and checks
  const char* name;      // "ExcFunctionAsyn" / "ExcFunctionPub"
  int32_t filedMsgId;    // what the reply is filed under
  std::string func;      // counter function id
  std::string sendText;  // log prefix
};

void SetErr(TAsynPackMsg& rec, const std::string& text) {
  rec.ErrCode = -61;
  StrToCharBuf(rec.ErrText, 255, text);
}

// Send owns the session until ReqFixSessList takes it: each refusal after step 2 releases it
// before returning false, and the outer catch releases it for exceptions. Session 0 means none is
// held.
bool Send(AsyncContext& c, int connNo, TAsynPackMsg& rec, const Sender& s,
          std::unique_ptr<TAsynPackMsg>* registerRec) {
  Gateway& g = c.g;
  // Copied now because rec must not be read once it is registered.
  const int32_t funcNo = rec.FrontFuncNo;
  const std::string tag = "[" + std::to_string(funcNo) + "]_" + s.func;
  // The last step reached goes into the log and the raised text. A function id of "abc" that gets
  // as far as the number conversion ends as sStep=4.1.
  std::string step = "0";
  // Progress texts that only ExcFunctionAsyn shows.
  auto own = [&](const char* text) {
    // For ExcFunctionPub the step stays at 9 while the request is filed, so a message number
    // already taken is reported as step 9 there and as step 14 by ExcFunctionAsyn.
    if (!s.pub) step = text;
  };
  uint32_t session = 0;
  bool filed = false;
  std::unique_ptr<TReqFixSess> req;
  bool reqMade = false;
  try {
    step = "1";
    if (s.func == "0" || (s.pub && s.func.empty())) {
      SetErr(rec, "前置机异常，柜台功能号不正确:" + s.func + "," + std::to_string(funcNo));
      return false;
    }
    step = "2";
    std::string sessErr;
    if (!GetSafeSession(g, g.ConnectList.Handle(connNo), session, sessErr)) {
      // Keeps the outer catch from releasing a handle that was never obtained.
      session = 0;
      SetErr(rec, "前置机异常,获取柜台句柄错误:" + sessErr);
      return false;
    }
    step = "4";
    const FieldMap* map = GetFieldMap(c.t, c.caches, funcNo, s.func, false);
    // Only ExcFunctionPub insists on a mapping; ExcFunctionAsyn goes on and passes the null map to
    // SetReqFields.
    if (s.pub && !map) {
      SetErr(rec, "前置机不支持柜台的功能号[" + s.func + "]: 该功能号未配置" +
                      std::to_string(funcNo) + "_" + s.func);
      g.api.Fix_ReleaseSession(session);
      return false;
    }
    SetReqBeforeAsyn(g, session, connNo, rec.Request);
    step = "4.1";
    int32_t counterFunc = 0;
    if (!TryStrToInt(s.func, counterFunc))
      throw Error("'" + s.func + "' is not a valid integer value");
    if (!g.api.Fix_CreateReq(session, counterFunc)) WriteLog(s.sendText + tag + ",CreateReq失败");
    step = "4.2";
    try {
      SetReqFields(g, c.t, funcNo, s.func, session, map, rec.Request, connNo, s.sendText);
    } catch (const Error& e) {
      SetErr(rec, e.what());
      g.api.Fix_ReleaseSession(session);
      return false;
    }
    own("4.3");
    step = "5";
    if (g.settings.VersionId == 1 && rec.Token[0] != '\0') g.api.Fix_SetToken(session, rec.Token);
    step = "6";
    if (!g.api.Fix_AsyncRun(session)) {
      step = "8";
      // The code and the message are read through the session, so both come before its release.
      const int32_t code = g.api.Fix_GetCode(session);
      SetErr(rec, GatewayErrMsg(g.api, session, 256));
      WriteLog(s.sendText + tag + ",Fix_AsyncRun失败!lRetCode[" + std::to_string(code) +
               "]errMsg[" + rec.ErrText + "]");
      g.api.Fix_ReleaseSession(session);
      return false;
    }
    own("6.1");
    step = "9";
    req = std::make_unique<TReqFixSess>();
    // A flag is kept because req itself may already have been handed to the list when the catch
    // asks.
    reqMade = true;
    own("10");
    req->Session = session;
    own("11");
    req->MsgID = s.filedMsgId;
    own("12");
    req->iKwFunNo = funcNo;
    own("13");
    StrToCharBuf(req->CounterFuncId, 19, s.func);
    own("14");
    req->SendTime = c.clock.Now();
    // The front request is pending before its reply can be collected: a reply that found
    // no pending request could be dropped after a few quick put-backs.
    bool registered = false;
    if (registerRec) {
      // On success the pending list owns the object behind rec, and another thread may take it
      // out. The code below therefore works with funcNo, s and req.
      if (!RegisterAsynRequest(c, *registerRec))
        throw Error("MsgID[" + std::to_string(rec.MsgID) + "]已在等待应答");
      registered = true;
    }
    own("15");
    {
      ListGuard<TReqFixSessList> guard(c.ReqFixSessList);
      own("16");
      filed = c.ReqFixSessList.Add(static_cast<int64_t>(session), req);
    }
    if (!filed) {
      // Never happens while the gateway hands out each session once; the request is not
      // collected, so it is not pending either.
      if (registered) {
        ListGuard<TAsynMsgList> guard(c.path.AsynMsgList);
        *registerRec = c.path.AsynMsgList.Extract(static_cast<int64_t>(req->MsgID));
      }
      throw Error("Session[" + std::to_string(session) + "]已在等待应答");
    }
    step = "17";
    // Woken after the filing, so that the pass this starts can find the session.
    if (c.wakeReplyThread) c.wakeReplyThread();
    own("18");
    return true;
  } catch (const std::exception& e) {
    // Once filed, the session belongs to the reply collection, and releasing it here would take it
    // away from a reply still being waited for.
    if (session != 0 && !filed) g.api.Fix_ReleaseSession(session);
    std::string text = s.sendText + s.name + ",sStep:" + step + "异常信息:" + e.what() +
                       ",tsee=" + std::to_string(session);
    if (reqMade) text += ",PReqFixSess.iKwFunNo" + std::to_string(funcNo);
    WriteLog(text);
    throw Error(std::string(s.name) + "异常:sStep=" + step);
  }
}

}  // namespace

bool RegisterAsynRequest(AsyncContext& c, std::unique_ptr<TAsynPackMsg>& rec) {
  ListGuard<TAsynMsgList> g(c.path.AsynMsgList);
  // Stamped before Add, which empties rec on success, and under the lock, so no reader of the list
  // meets the record without its time.
  rec->SubmitTime = c.clock.Now();
  return c.path.AsynMsgList.Add(static_cast<int64_t>(rec->MsgID), rec);
}

bool ExcFunctionAsyn(AsyncContext& c, int connNo, std::unique_ptr<TAsynPackMsg>& rec) {
  // The combined path comes back through ExcFunctionPub, not through here, so this branch cannot
  // recurse.
  if (rec->FrontFuncNo == 716) return ExcFunctionAsyn716(c, connNo, rec);
  TAsynPackMsg& r = *rec;
  const Sender s{false, "ExcFunctionAsyn", r.MsgID, r.CounterFuncId,
                 "SendID[" + std::to_string(r.SendID) + "]MsgID[" + std::to_string(r.MsgID) + "]"};
  return Send(c, connNo, r, s, &rec);
}

bool ExcFunctionPub(AsyncContext& c, int connNo, int32_t gtMsgId, TAsynPackMsg& rec,
                    const std::string& counterFuncId, std::unique_ptr<TAsynPackMsg>* registerRec) {
  // The log prefix pairs the front SendID with gtMsgId, so the counter requests of one front
  // request can be told apart in the log.
  const Sender s{
      true, "ExcFunctionPub", gtMsgId, counterFuncId,
      "SendID[" + std::to_string(rec.SendID) + "]MsgID[" + std::to_string(gtMsgId) + "]"};
  return Send(c, connNo, rec, s, registerRec);
}

}  // namespace zelk
