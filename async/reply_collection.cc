#include "async/reply_collection.h"

#include <vector>

#include "common/error.h"
#include "gateway/fix_api.h"
#include "log/write_log.h"
#include "sync/answer_reading.h"

namespace zelk {

namespace {

// The entries a pass is done with. They leave the list together, under one hold of its lock,
// when the pass ends (also when it fails): submissions, which file under the same lock, are
// held up once a pass rather than once a reply. Their sessions go back after that.
class Finished {
 public:
  explicit Finished(AsyncContext& c) : c_(c) {}
  ~Finished() {
    try {
      Release();
    } catch (const std::exception&) {
    }
  }
  Finished(const Finished&) = delete;
  Finished& operator=(const Finished&) = delete;

  void Add(uint32_t session) { sessions_.push_back(session); }

  void Release() {
    if (sessions_.empty()) return;
    std::vector<uint32_t> sessions;
    sessions.swap(sessions_);
    {
      ListGuard<TReqFixSessList> g(c_.ReqFixSessList);
      for (uint32_t s : sessions) c_.ReqFixSessList.Remove(static_cast<int64_t>(s), true);
    }
    for (uint32_t s : sessions) c_.g.api.Fix_ReleaseSession(s);
  }

 private:
  AsyncContext& c_;
  std::vector<uint32_t> sessions_;
};

}  // namespace

bool RepliesOutstanding(AsyncContext& c) {
  ListGuard<TReqFixSessList> g(c.ReqFixSessList);
  return c.ReqFixSessList.Count() > 0;
}

PassResult PollReplies(AsyncContext& c) {
  // Only passes remove entries, so every entry of this list is still filed, and unchanged,
  // when its turn comes; entries added meanwhile wait for the next pass. Pointers, not
  // copies: the list stays locked for as short a time as submissions can wait.
  std::vector<const TReqFixSess*> entries;
  {
    ListGuard<TReqFixSessList> g(c.ReqFixSessList);
    entries.reserve(static_cast<size_t>(c.ReqFixSessList.Count()));
    for (int i = c.ReqFixSessList.Count() - 1; i >= 0; --i)
      entries.push_back(c.ReqFixSessList.Items(i)->Data);
  }
  PassResult pass;
  pass.polled = static_cast<int>(entries.size());
  Finished finished(c);
  const FixApi& api = c.g.api;
  // The waiting request's code is read only for its log line.
  const bool logging = LibraryLogLevel() >= 0;
  std::string step = "0";
  for (const TReqFixSess* entry : entries) {
    const TReqFixSess req = *entry;  // the entry goes with its release below
    const uint32_t session = req.Session;
    bool filed = true;
    try {
      step = "3";
      const std::string counterFuncId = req.CounterFuncId;
      auto prefix = [&] { return "MsgID[" + std::to_string(req.MsgID) + "]"; };
      auto tag = [&] {
        return prefix() + "[" + std::to_string(req.iKwFunNo) + "]_" + counterFuncId;
      };
      step = "6";
      if (api.Fix_IsReplyed(session, 0)) {
        step = "7";
        const int32_t code = api.Fix_GetCode(session);
        if (code < 0) {
          step = "9";
          const std::string errInfo = GatewayErrMsg(api, session, 1024);
          step = "10";
          WriteLog(tag() + ",通信或业务失败!lRetCode[" + std::to_string(code) + "]ErrMsg[" +
                   errInfo + "]");
          PostAsynAnswer(c.path.FrontAnwserQueue, req.MsgID, -61, errInfo.c_str(), 0);
          step = "11";
          finished.Add(session);
          filed = false;
          ++pass.handedOn;
          continue;
        }
        const int rows = api.Fix_GetCount(session);
        if (rows <= 0) {
          step = "12";
          if (ElapsedSeconds(req.SendTime, c.clock.Now()) < kNoRowGraceSeconds) continue;
          WriteLog(tag() + "柜台没有返回数据");
          step = "13";
          finished.Add(session);
          filed = false;
          ++pass.handedOn;
          if (!c.MultiFunctionReuestLst.DoGtAnsEnvent(req.MsgID, rows, -60, nullptr, 0))
            PostAsynAnswer(c.path.FrontAnwserQueue, req.MsgID, -60, "无查询结果", 0);
          continue;
        }
        if (logging) WriteLog(tag() + ",异步返回结果数:" + std::to_string(rows));
        step = "14";
        std::string packText;
        int result = 0;
        std::string errInfo;
        PackedDealPackAsyn(api, c.t, c.caches, session, req.iKwFunNo, counterFuncId, rows, packText,
                           prefix(), result, errInfo);
        step = "15";
        step = "16";
        finished.Add(session);
        filed = false;
        ++pass.handedOn;
        step = "17";
        if (!c.MultiFunctionReuestLst.DoGtAnsEnvent(req.MsgID, rows, result, packText.data(),
                                                    static_cast<int32_t>(packText.size()))) {
          if (result == 0) {
            PostAsynAnswer(c.path.FrontAnwserQueue, req.MsgID, std::move(packText));
          } else {
            PostAsynAnswer(c.path.FrontAnwserQueue, req.MsgID, result, errInfo.c_str(), 0);
            WriteLog(tag() + " 收包错误Error[" + std::to_string(result) + "]" + errInfo);
          }
        }
        step = "19";
        continue;
      }
      step = "20";
      // The text is fetched only for a code that says the call failed, which is logged.
      const int32_t code = logging ? api.Fix_GetCode(session) : 0;
      step = "21";
      if (code < 0) {
        const std::string errInfo = GatewayErrMsg(api, session, 1024);
        WriteLog(tag() + ",Fix_IsReplyed失败!lRetCode[" + std::to_string(code) + "]errMsg[" +
                 errInfo + "]");
      }
      step = "22";
      if (ElapsedSeconds(req.SendTime, c.clock.Now()) >= kReplyWaitSeconds) {
        step = "23";
        finished.Add(session);
        filed = false;
        ++pass.handedOn;
        PostAsynAnswer(c.path.FrontAnwserQueue, req.MsgID, -61,
                       "Fix_IsReplyed应答错误,柜台数据未准备就绪", 0);
      }
    } catch (const std::exception& e) {
      if (filed) finished.Add(session);
      try {
        finished.Release();
      } catch (const std::exception&) {
      }
      throw Error("柜台返回数据异常:step=" + step + "," + e.what());
    }
  }
  finished.Release();
  return pass;
}

}  // namespace zelk
