/*
 * Works out which request each log line belongs to and how that request ended. Place takes the
 * lines in log order; Classify recognises an entry by its opening text and finds the request by
 * message number, by login step in pending_, or through context_, the request that entries naming
 * none are given to. Asynchronous submissions wait in pending_ until a send line gives them a
 * message number, while sync_ is the current synchronous call. Close settles a request and queues
 * it for TakeClosed. Sweep closes idle requests by the log's own clock, and CloseAll ends what is
 * left.
 */
#include "tools/log_requests.h"

#include <algorithm>
#include <cstring>

#include "tools/log_accounts.h"

namespace zelk::log_tool {

namespace {

// An asynchronous request with no line for this long gets no outcome from the log any more
// (the library answers a request after 30 s at the latest).
constexpr int64_t kForgetMs = 90000;
// Ended asynchronous requests still take the lines that follow their reply for this long.
constexpr int64_t kLingerMs = 60000;
// Measured in log time, not in real time.
constexpr int64_t kSweepEveryMs = 5000;
// The message number taken to come before 1, where the count wraps around.
constexpr int64_t kMsgIdMax = 268435455;

// Position at may be t.size() at most, as compare throws beyond it. A rest shorter than text is
// simply unequal.
bool At(const std::string& t, size_t at, const char* text) {
  return t.compare(at, std::strlen(text), text) == 0;
}

// Reads up to 12 digits, so the value cannot overflow int64_t. On "-61]" it gives -61 and leaves
// at on the bracket; without digits at stays where it was, but v is already 0.
bool Number(const std::string& t, size_t& at, int64_t& v) {
  size_t i = at;
  const bool minus = i < t.size() && t[i] == '-';
  if (minus) ++i;
  const size_t digits = i;
  v = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - digits < 12) v = v * 10 + (t[i++] - '0');
  if (i == digits) return false;
  if (minus) v = -v;
  at = i;
  return true;
}

// text + number, the number's end in at.
bool NumberAfter(const std::string& t, size_t& at, const char* text, int64_t& v) {
  // A mismatch leaves at alone, so callers can try several texts in a row from the same place.
  // Once text matches, at has moved even if no number follows.
  if (!At(t, at, text)) return false;
  at += std::strlen(text);
  return Number(t, at, v);
}

// The number after the first occurrence of text.
bool NumberFound(const std::string& t, const char* text, int64_t& v) {
  size_t at = t.find(text);
  return at != std::string::npos && NumberAfter(t, at, text, v);
}

// "[front]_counter" at t[at].
bool FuncTag(const std::string& t, size_t& at, int32_t& front, std::string& counter) {
  // Works on a copy of the position, so at, front and counter change only when the whole tag is
  // there. "[403]_AB12," gives 403 and "AB12", with at on the comma.
  size_t i = at;
  int64_t n;
  if (!NumberAfter(t, i, "[", n) || !At(t, i, "]_")) return false;
  i += 2;
  const size_t from = i;
  while (i < t.size() && std::isalnum(static_cast<unsigned char>(t[i]))) ++i;
  if (i == from) return false;
  front = static_cast<int32_t>(n);
  counter = t.substr(from, i - from);
  at = i;
  return true;
}

// Lines of connections, start-up and settings: no request's.
const char* const kOutsideRequests[] = {"调用 Fix_",         "设置参数柜台",
                                        "连接柜台",          "测试连接",
                                        "DelConnect,",       "GetConnectIDError",
                                        "清理令牌内存",      "创建令牌字串对象失败",
                                        "当前目录：",        "CipherKey无效",
                                        "LoadMappingFile:",  " 插入lstFuncNo失败",
                                        "丢弃消息：SendID[", "TMyThread.Execute线程异常",
                                        "映射文件：",        "WriteLog失败(",
                                        "WriteLog恢复("};

// The order in which Outcome declares its values is their strength; SetOutcome depends on it.
int Rank(LogRequest::Outcome o) { return static_cast<int>(o); }

// The text from t[from] up to stop (or the end), without trailing blanks.
std::string Upto(const std::string& t, size_t from, const char* stop) {
  // An empty stop means up to the end. "a  ,b" read from 0 up to "," gives "a".
  if (from > t.size()) return "";
  size_t end = *stop ? t.find(stop, from) : std::string::npos;
  if (end == std::string::npos) end = t.size();
  while (end > from && t[end - 1] == ' ') --end;
  return t.substr(from, end - from);
}

// The customer number of a counter request line.
std::string CustomerNumberOf(const std::string& t) {
  const char* kKhh = "|FID_KHH(605_3):";
  const size_t at = t.find(kKhh);
  return at == std::string::npos ? "" : Upto(t, at + std::strlen(kKhh), "|");
}

}  // namespace

// The steps before kReady, as a set of bits that FindPending can test at once.
const unsigned RequestTracker::kLoggingInStages =
    Bit(Stage::kLoggingIn) | Bit(Stage::kLoginSent) | Bit(Stage::kTokenTaken);

// Entry point for a line. A continuation line goes to the request of the entry above it, which may
// be none; an entry is classified and becomes the new lastHead_. The accounts found in either are
// added to the request, for HasAccount to look up later.
std::shared_ptr<LogRequest> RequestTracker::Place(const EntryLine& e) {
  const std::string& bytes = e.line->bytes;
  if (!e.head) {
    if (lastHead_)
      for (std::string& a : AccountsIn(bytes)) lastHead_->accounts.insert(std::move(a));
    return lastHead_;
  }
  now_ = e.time;
  // The second condition catches a clock that went back, as at the start of a new day; without it
  // no sweep would run until the old time was reached again.
  if (now_ - swept_ >= kSweepEveryMs || now_ < swept_) Sweep(now_);
  const std::string t = bytes.substr(e.textAt);
  Ptr r = Classify(e, t);
  if (r) {
    // An entry with an earlier time must not make the request look idle.
    r->lastSeen = std::max(r->lastSeen, e.time);
    for (std::string& a : AccountsIn(t)) r->accounts.insert(std::move(a));
  }
  lastHead_ = r;
  return r;
}

// The order of the tests matters: the specific texts beginning with "[" must come before the
// general "[" that leads to OnSyncFunc. Most branches also set context_, so that following entries
// without a number of their own stay with this request.
RequestTracker::Ptr RequestTracker::Classify(const EntryLine& e, const std::string& t) {
  using O = LogRequest::Outcome;
  int64_t n;
  if (At(t, 0, "SendID[")) return OnSendId(e, t, 7);
  if (At(t, 0, "MsgID[")) return OnMsgId(e, t, 6);
  if (At(t, 0, "[UniEntry]FuncNO:")) {
    // 17 is the length of "[UniEntry]FuncNO:".
    size_t at = 17;
    // There is one synchronous call at a time, so a new one ends the one before.
    if (sync_) Close(sync_);
    sync_ = Open(LogRequest::Path::kSync, e);
    if (Number(t, at, n)) sync_->frontFuncNo = static_cast<int32_t>(n);
    return context_ = sync_;
  }
  if (At(t, 0, "[超时处理] [") || At(t, 0, "[前置机超时处理B],ID[")) return OnDelivery(e, t, 0);
  if (At(t, 0, "[")) return OnSyncFunc(e, t, 0);
  if (At(t, 0, "step:") && t.find(",UniEntry:") != std::string::npos) {
    if (sync_) SetOutcome(*sync_, O::kRaised, 0, e.time);
    return context_ = sync_;
  }
  if (At(t, 0, "SetReqBefore：")) return context_ = SyncRequest(e);
  if (At(t, 0, "SetReqBeforeAsyn：")) return context_ = OnPrepare(e);

  // The synchronous login (the asynchronous one writes "SendID[..]" first), except the
  // margin-trading login line, which both write alike.
  const char* kMarginLogin = "登录柜台功能号：610301  Fix_SetString-FID_ZJZH(716):";
  if (At(t, 0, kMarginLogin)) {
    const std::string account = Upto(t, std::strlen(kMarginLogin), ",");
    // A submission still logging in with this account claims the line; failing that, it stays with
    // the request in context_.
    if (Pending* p = FindPending(nullptr, account, Bit(Stage::kLoggingIn))) {
      p->stage = Stage::kLoginSent;
      context_ = p->r;
    }
    if (context_) context_->loginTried = true;
    return context_;
  }
  if (At(t, 0, "登录柜台功能号：610301  Fix_SetString-FID_KHH(605):")) {
    Ptr r = SyncRequest(e);
    if (r) r->loginTried = true;
    return context_ = r;
  }
  if (At(t, 0, "登录失败-FID_KHH:") || At(t, 0, "登录失败：sErrInfo：")) {
    Ptr r = SyncRequest(e);
    // An explicit login (200) that fails is answered with -61.
    if (r) SetOutcome(*r, O::kError, r->frontFuncNo == 200 ? -61 : -59, e.time);
    return context_ = r;
  }
  if (At(t, 0, "取到的令牌(sFundAcco")) return context_ = SyncRequest(e);
  if (At(t, 0, "取到柜台返回的客户号(sFundAcco")) {
    Ptr r = SyncRequest(e);
    if (r) LoginDone(*r, t, std::strlen("取到柜台返回的客户号(sFundAcco"));
    return context_ = r;
  }

  // The combined request 716.
  if (At(t, 0, "ExcFunctionAsyn716 执行失败:[")) {
    Ptr r = last716_;
    if (r) {
      SetOutcome(*r, O::kError, -61, e.time);
      Close(r);
    }
    return context_ = r;
  }
  if (NumberFound(t, "收到柜台的多功能号应答iFrontMsgID：", n) && At(t, 0, "收到")) {
    Ptr r = ByFrontId(n);
    // Host threads draw message numbers at once, so the front number need not be the one
    // before its first counter request's; the merged answer follows the reply of its last part.
    if ((!r || r->frontFuncNo != 716 || r->closed) && lastPartReplied_ && !lastPartReplied_->closed)
      r = lastPartReplied_;
    if (r) {
      // Corrects the guess made when the first part was sent, so that later lines with this front
      // number find the request.
      byFrontId_[n] = r;
      SetOutcome(*r, O::kAnswered, 0, e.time);
      Close(r);
    }
    return context_ = r;
  }
  if (At(t, 0, "DoEventAsyn716返回的是空内容 [")) {
    // Delivery lines name their request but leave context_ alone: an entry without a number that
    // follows them still belongs to whatever went on before.
    return NumberFound(t, "GTMSGID:[", n) ? ByMsgId(n) : nullptr;
  }
  if (At(t, 0, "TMultiFunctionReuestLst超时，删除相应的内容MsgID[")) {
    Ptr r = NumberFound(t, "MsgID[", n) ? ByFrontId(n) : nullptr;
    if (r) r->combinedExpired = true;
    return r;
  }
  // Delivery to the host names the message number of the reply.
  if (At(t, 0, "FrontAnwserQueue. 未找到,MSGID[") || At(t, 0, "重新添加:MSGID[")) {
    return NumberFound(t, "MSGID[", n) ? ByMsgId(n) : nullptr;
  }
  if (At(t, 0, "未找到原请求数据，释放应答数据MSDID[")) {
    return NumberFound(t, "MSDID[", n) ? ByMsgId(n) : nullptr;
  }
  for (const char* outside : kOutsideRequests) {
    if (At(t, 0, outside)) {
      // Clearing the context keeps entries after such a line from being added to an unrelated
      // request.
      context_ = nullptr;
      return nullptr;
    }
  }
  return context_;
}

// Handles lines that begin with a SendID. With a MsgID they report a counter request being sent;
// with sFundAcco they begin a submission; the rest are login steps. The first line with a new
// message number ties that number to a request.
RequestTracker::Ptr RequestTracker::OnSendId(const EntryLine& e, const std::string& t, size_t at) {
  using O = LogRequest::Outcome;
  const size_t close = t.find(']', at);
  if (close == std::string::npos) return context_;
  const std::string sendId = t.substr(at, close - at);
  at = close + 1;
  int64_t m;
  if (NumberAfter(t, at, "MsgID[", m) && At(t, at, "]")) {
    ++at;
    // The tag is read through a copy, because the tests for untagged lines below need at unmoved.
    size_t j = at;
    int32_t front = -1;
    std::string counter;
    const bool tag = FuncTag(t, j, front, counter);
    Ptr r = ByMsgId(m);
    if (!r) {
      // The second counter request of a combined 716 comes after the first; its merged
      // answer may be logged before it, as the reply thread can collect both replies before
      // the thread that sent it writes its send line.
      if (tag && front == 716 && last716_ && last716_->sendId == sendId &&
          last716_->msgIds.size() == 1 && counter != last716_->counterFuncId) {
        r = last716_;
      } else {
        // Takes the submission out of pending_; from here on it is found by its message number.
        r = TakeForSend(e, t);
        r->sendId = sendId;
      }
      r->msgIds.push_back(m);
      byMsgId_[m] = r;
      if (tag && r->frontFuncNo < 0) r->frontFuncNo = front;
      if (tag && r->counterFuncId.empty()) r->counterFuncId = counter;
      if (r->frontFuncNo == 716 && r->msgIds.size() == 1) {
        last716_ = r;
        // The front number is assumed to be the one drawn just before the first part's: part 1001
        // is filed under 1000, and part 1 under kMsgIdMax.
        byFrontId_[m == 1 ? kMsgIdMax : m - 1] = r;
      }
    }
    int64_t code;
    if (tag) {
      if (NumberAfter(t, j, ",Fix_AsyncRun失败!lRetCode[", code)) {
        SetCounterCode(*r, static_cast<int32_t>(code));
        SetOutcome(*r, O::kError, -61, e.time);
        // Nothing was sent, so no reply can follow and the request ends here.
        Close(r);
      }
    } else if (At(t, at, "ExcFunctionAsyn,sStep:") || At(t, at, "ExcFunctionPub,sStep:")) {
      SetOutcome(*r, O::kRaised, 0, e.time);
      Close(r);
    }
    return context_ = r;
  }

  if (At(t, at, "sFundAcco:")) {
    // A new submission begins with its login; earlier ones may still be logging in.
    const size_t from = at + std::strlen("sFundAcco:");
    const char* kCached = ",slKhhToKen.Values[sFundAcco]:";
    const size_t v = t.find(kCached, from);
    const std::string cached = v == std::string::npos ? "" : Upto(t, v + std::strlen(kCached), "");
    // A failure marker ("account|time") means the login is refused without a counter call.
    if (cached.find('|') != std::string::npos) {
      Ptr r = Open(LogRequest::Path::kAsync, e);
      SetOutcome(*r, O::kError, -59, e.time);
      Close(r);
      return context_ = r;
    }
    // With a cached value the login is left out and the submission can send at once.
    const Stage stage = cached.empty() ? Stage::kLoggingIn : Stage::kReady;
    return context_ = OpenPending(e, sendId, Upto(t, from, ","), stage).r;
  }
  return context_ = OnLoginLine(e, t, at, sendId);
}

// Moves a submission through its login. The text decides which steps may come before the line and
// which step it leads to; a failure also ends the request.
RequestTracker::Ptr RequestTracker::OnLoginLine(const EntryLine& e, const std::string& t, size_t at,
                                                const std::string& sendId) {
  using O = LogRequest::Outcome;
  const char* kLogin = "登录柜台功能号：610301-FID_KHH(605):";
  const char* kNoSession = "登录失败-FID_KHH:";
  const char* kToken = "取到的令牌(sFundAcco";
  const char* kNumber = "取到柜台返回的客户号(sFundAcco";
  // Each line names the step the login has reached: it goes to a submission just before
  // that step, else to one of the account at any step of its login.
  std::string account;
  unsigned before = 0;
  Stage after;
  bool failed = false;
  if (At(t, at, kLogin)) {
    account = Upto(t, at + std::strlen(kLogin), ",");
    before = Bit(Stage::kLoggingIn);
    after = Stage::kLoginSent;
  } else if (At(t, at, kNoSession)) {
    account = Upto(t, at + std::strlen(kNoSession), ",");
    before = Bit(Stage::kLoggingIn);
    after = Stage::kLoggingIn;
    failed = true;
  } else if (At(t, at, "登录失败:")) {
    // This text names no account, so the empty account makes the search go by sendId alone.
    before = Bit(Stage::kLoginSent);
    after = Stage::kLoginSent;
    failed = true;
  } else if (At(t, at, kToken)) {
    account = Upto(t, at + std::strlen(kToken), ")为：");
    before = Bit(Stage::kLoginSent);
    after = Stage::kTokenTaken;
  } else if (At(t, at, kNumber)) {
    account = Upto(t, at + std::strlen(kNumber), ")为：");
    // Both steps are accepted, so the number may also come without a token line before it.
    before = Bit(Stage::kLoginSent) | Bit(Stage::kTokenTaken);
    after = Stage::kReady;
  } else {
    Pending* p = FindPending(&sendId, "", kLoggingInStages | Bit(Stage::kReady));
    return p ? p->r : context_;
  }
  Pending* p = FindPending(&sendId, account, before);
  if (!p) p = FindPending(&sendId, account, kLoggingInStages);
  // Nothing is known of this login, as when the log begins in the middle of it, so a submission is
  // opened at the step the line shows.
  if (!p) p = &OpenPending(e, sendId, account, after);
  p->stage = after;
  // Copied because Close removes the entry that p points to.
  Ptr r = p->r;
  if (after == Stage::kLoginSent) r->loginTried = true;
  if (after == Stage::kReady) LoginDone(*r, t, at + std::strlen(kNumber));
  if (failed) {
    SetOutcome(*r, O::kError, -59, e.time);
    Close(r);
  }
  return r;
}

// Handles the reply lines, found by message number. For an ordinary request they decide the
// outcome; for a part of 716 they just add rows or a counter code and mark it as the part replied
// to last, which the merged answer can fall back on.
RequestTracker::Ptr RequestTracker::OnMsgId(const EntryLine& e, const std::string& t, size_t at) {
  using O = LogRequest::Outcome;
  int64_t m, v;
  if (!Number(t, at, m) || !At(t, at, "]")) return context_;
  ++at;
  Ptr r = ByMsgId(m);
  context_ = r;
  if (!r) return nullptr;  // sent before the part of the log that is read
  // The replies of a combined request's parts do not end it; its merged answer does.
  const bool part = r->frontFuncNo == 716;
  if (part) lastPartReplied_ = r;
  int32_t front;
  std::string counter;
  size_t j = at;
  if (FuncTag(t, j, front, counter)) {
    if (NumberAfter(t, j, ",异步返回结果数:", v)) {
      // The rows of the parts add up, 3 and 5 giving 8; max keeps a negative start value out of
      // the sum.
      r->rows = std::max<int32_t>(r->rows, 0) + static_cast<int32_t>(v);
      if (!part) SetOutcome(*r, O::kAnswered, 0, e.time);
    } else if (NumberAfter(t, j, ",通信或业务失败!lRetCode[", v)) {
      SetCounterCode(*r, static_cast<int32_t>(v));
      if (!part) SetOutcome(*r, O::kError, -61, e.time);
    } else if (At(t, j, "柜台没有返回数据")) {
      if (!part) SetOutcome(*r, O::kError, -60, e.time);
    } else if (NumberAfter(t, j, " 收包错误Error[", v)) {
      if (!part) SetOutcome(*r, O::kError, static_cast<int32_t>(v), e.time);
    } else if (NumberAfter(t, j, ",Fix_IsReplyed失败!lRetCode[", v)) {
      // Only the code is noted; the outcome is left for another line to decide.
      SetCounterCode(*r, static_cast<int32_t>(v));
    }
  } else if (At(t, at, " 柜台的应答字段未配置")) {
    if (!part) SetOutcome(*r, O::kError, -61, e.time);
  }
  // An error ends the request at once. An answered one stays open for the lines after its reply
  // until Sweep closes it.
  if (!part && r->outcome == O::kError) Close(r);
  return r;
}

// Handles result lines of the synchronous call, which carry a function tag but no message number,
// and the line about a field that could not be set.
RequestTracker::Ptr RequestTracker::OnSyncFunc(const EntryLine& e, const std::string& t,
                                               size_t at) {
  using O = LogRequest::Outcome;
  int32_t front;
  std::string counter;
  size_t j = at;
  int64_t v;
  if (FuncTag(t, j, front, counter)) {
    Ptr r = SyncRequest(e);
    if (!r) return context_ = nullptr;
    if (r->frontFuncNo < 0) r->frontFuncNo = front;
    if (r->counterFuncId.empty()) r->counterFuncId = counter;
    if (NumberAfter(t, j, ",返回结果数:", v)) {
      r->rows = static_cast<int32_t>(v);
      // Zero rows count as error -60, not as an empty answer.
      if (v > 0)
        SetOutcome(*r, O::kAnswered, 0, e.time);
      else
        SetOutcome(*r, O::kError, -60, e.time);
    } else if (NumberAfter(t, j, ",Fix_Run失败!lRetCode[", v) ||
               NumberAfter(t, j, ",通信或业务失败!lRetCode[", v)) {
      SetCounterCode(*r, static_cast<int32_t>(v));
      SetOutcome(*r, O::kError, -61, e.time);
    }
    return context_ = r;
  }
  size_t k = at;
  if (NumberAfter(t, k, "[", v) && At(t, k, "]异常 ,sType:")) {
    return context_ = FieldFailed(static_cast<int32_t>(v));
  }
  return context_;
}

RequestTracker::Ptr RequestTracker::OnDelivery(const EntryLine& e, const std::string& t,
                                               size_t at) {
  int64_t m;
  if (At(t, at, "[超时处理] [")) {
    Ptr r = NumberFound(t, "],msgid[", m) ? ByFrontId(m) : nullptr;
    if (r) {
      // A timeout has its own error number and ends the request. SetOutcome leaves an outcome of
      // equal or higher rank in place, so a late timeout line does not replace an earlier error.
      SetOutcome(*r, LogRequest::Outcome::kError, -9990, e.time);
      Close(r);
    }
    return context_ = r;
  }
  return NumberFound(t, "],ID[", m) ? ByFrontId(m) : nullptr;
}

// Ids rise in the order of opening. Sorting and the question which request is newer both rely on
// that.
RequestTracker::Ptr RequestTracker::Open(LogRequest::Path path, const EntryLine& e) {
  auto r = std::make_shared<LogRequest>();
  r->id = nextId_++;
  r->path = path;
  r->start = r->lastSeen = e.time;
  r->dated = e.date != 0;
  r->file = e.line->source;
  r->line = e.line->number;
  return r;
}

// Null until the first synchronous call has been seen.
RequestTracker::Ptr RequestTracker::SyncRequest(const EntryLine&) { return sync_; }

// A request field that cannot be set, on the path of the latest submission or call.
RequestTracker::Ptr RequestTracker::FieldFailed(int32_t front) {
  // The line names no request, so the newest candidate is taken: the first prepared submission if
  // it was opened after the synchronous call, else that call. The waiting second part of a 716 is
  // considered only when no submission is prepared.
  Ptr r = sync_;
  bool async = false;
  const Pending* prepared = nullptr;
  for (const Pending& p : pending_)
    if (p.prepared && !prepared) prepared = &p;
  if (prepared) {
    if (!sync_ || prepared->r->id > sync_->id) {
      r = prepared->r;
      async = true;
    }
  } else if (front == 716 && Awaiting716Part()) {
    r = last716_;  // its second counter request
    async = true;
  }
  if (!r) return nullptr;
  if (r->frontFuncNo < 0) r->frontFuncNo = front;
  SetOutcome(*r, LogRequest::Outcome::kError, -61, now_);
  // A failed submission will send nothing more, whereas the synchronous call stays open until the
  // next one begins or CloseAll runs.
  if (async) Close(r);
  return r;
}

// "SetReqBeforeAsyn" comes before each counter request a submission sends.
RequestTracker::Ptr RequestTracker::OnPrepare(const EntryLine& e) {
  // The oldest logged-in submission not yet prepared comes first, then the second part of a 716.
  // After that a submission prepared before may be preparing again, and if there is none a new one
  // is opened.
  for (Pending& p : pending_) {
    if (p.stage == Stage::kReady && !p.prepared) {
      p.prepared = true;
      return p.r;
    }
  }
  if (Awaiting716Part()) return last716_;
  if (Pending* p = FindPending(nullptr, "", Bit(Stage::kReady))) return p->r;
  Pending& p = OpenPending(e, "", "", Stage::kReady);
  p.prepared = true;
  return p.r;
}

// The submission whose counter request the line sends: the oldest logged-in one of the
// customer number the line names, else the oldest logged-in one.
RequestTracker::Ptr RequestTracker::TakeForSend(const EntryLine& e, const std::string& t) {
  Pending* p = nullptr;
  const std::string number = CustomerNumberOf(t);
  // An empty number is not looked up, and an unknown one falls through to the search without an
  // account.
  auto a = number.empty() ? accountOf_.end() : accountOf_.find(number);
  if (a != accountOf_.end()) p = FindPending(nullptr, a->second, Bit(Stage::kReady));
  if (!p) p = FindPending(nullptr, "", Bit(Stage::kReady));
  if (!p) return Open(LogRequest::Path::kAsync, e);
  Ptr r = p->r;
  // Turns the pointer into an index, as erase needs an iterator. This leaves p invalid, which is
  // why r was copied first.
  pending_.erase(pending_.begin() + (p - pending_.data()));
  return r;
}

// Gives the oldest match, since OpenPending adds at the end. A null sendId and an empty account
// each match anything; stages is a set of Bit values. The pointer holds only until pending_
// changes.
RequestTracker::Pending* RequestTracker::FindPending(const std::string* sendId,
                                                     const std::string& account, unsigned stages) {
  for (Pending& p : pending_) {
    if (sendId && p.loginSendId != *sendId) continue;
    if (!account.empty() && p.account != account) continue;
    if (stages & Bit(p.stage)) return &p;
  }
  return nullptr;
}

RequestTracker::Pending& RequestTracker::OpenPending(const EntryLine& e, const std::string& sendId,
                                                     const std::string& account, Stage stage) {
  Pending p;
  p.r = Open(LogRequest::Path::kAsync, e);
  p.loginSendId = sendId;
  p.account = account;
  p.stage = stage;
  pending_.push_back(std::move(p));
  // The reference is valid until the next entry is added or removed.
  return pending_.back();
}

bool RequestTracker::Awaiting716Part() const {
  // One message number on an open 716 means that its second counter request is still to come.
  return last716_ && !last716_->closed && last716_->msgIds.size() == 1;
}

RequestTracker::Ptr RequestTracker::ByMsgId(int64_t id) const {
  auto it = byMsgId_.find(id);
  return it == byMsgId_.end() ? nullptr : it->second;
}

RequestTracker::Ptr RequestTracker::ByFrontId(int64_t id) const {
  auto it = byFrontId_.find(id);
  // A number not filed as a front number is tried as a message number.
  return it == byFrontId_.end() ? ByMsgId(id) : it->second;
}

void RequestTracker::SetOutcome(LogRequest& r, LogRequest::Outcome o, int32_t errorNo, int64_t at) {
  // An outcome gives way only to a stronger one. Among equals the first stays: after error -59 a
  // later -61 changes nothing.
  if (Rank(o) <= Rank(r.outcome)) return;
  r.outcome = o;
  r.errorNo = errorNo;
  r.outcomeAt = at;
  r.inferred = false;
}

void RequestTracker::SetCounterCode(LogRequest& r, int32_t code) {
  // The first code is kept, so that later failures do not hide it.
  if (r.hasCounterCode) return;
  r.hasCounterCode = true;
  r.counterCode = code;
}

// Position at is where the account begins in "account)为：number". The pair is stored in both
// directions: TakeForSend goes from the number to the account, HasAccount either way.
void RequestTracker::LoginDone(LogRequest& r, const std::string& t, size_t at) {
  r.loginDone = true;
  const size_t close = t.find(")为：", at);
  if (close == std::string::npos) return;
  const std::string account = t.substr(at, close - at);
  std::string number = t.substr(close + std::strlen(")为："));
  while (!number.empty() && number.back() == ' ') number.pop_back();
  if (account.empty() || number.empty()) return;
  numberOf_[account] = number;
  accountOf_[number] = account;
}

// Ends a request once; further calls do nothing, so it enters closed_ a single time. It takes the
// pointer by value, which keeps the request alive while its pending_ entry is erased. The maps by
// number keep it, so late lines still find it until Sweep drops them.
void RequestTracker::Close(Ptr r) {
  if (!r || r->closed) return;
  r->closed = true;
  if (r->outcome == LogRequest::Outcome::kNone) {
    const bool sync = r->path == LogRequest::Path::kSync;
    if (r->loginTried && !r->loginDone) {
      // The counter refused the login: the library returns without a log line.
      r->outcome = LogRequest::Outcome::kError;
      r->errorNo = sync && r->frontFuncNo == 200 ? -61 : -59;
      r->inferred = true;
    } else if (sync && r->frontFuncNo == 200 && r->loginDone) {
      r->outcome = LogRequest::Outcome::kAnswered;
    }
  }
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->r == r) {
      pending_.erase(it);
      break;
    }
  }
  closed_.push_back(r);
}

void RequestTracker::Sweep(int64_t now) {
  swept_ = now;
  std::vector<Ptr> ending;
  for (auto& [id, r] : byMsgId_) {
    const int64_t idle = now - r->lastSeen;
    // Without an outcome a request gets 90 s, as its reply may still come; with one it gets 60 s
    // for the lines after it.
    if (!r->closed && idle > (r->outcome == LogRequest::Outcome::kNone ? kForgetMs : kLingerMs))
      ending.push_back(r);
  }
  // Hands requests over in the order they were opened. A 716 with two message numbers can be
  // listed twice; Close ignores the second.
  std::sort(ending.begin(), ending.end(), [](const Ptr& a, const Ptr& b) { return a->id < b->id; });
  for (const Ptr& r : ending) Close(r);
  // Collected first, because Close erases from pending_ and would break a loop over it.
  std::vector<Ptr> forgotten;
  for (const Pending& p : pending_)
    if (now - p.r->lastSeen > kForgetMs) forgotten.push_back(p.r);
  for (const Ptr& r : forgotten) Close(r);
  // A closed request is dropped from the maps once it has been idle for over 60 s. After that its
  // message number is unknown again and can go to a new request.
  auto stale = [&](const Ptr& r) { return r->closed && now - r->lastSeen > kLingerMs; };
  for (auto it = byMsgId_.begin(); it != byMsgId_.end();)
    it = stale(it->second) ? byMsgId_.erase(it) : std::next(it);
  for (auto it = byFrontId_.begin(); it != byFrontId_.end();)
    it = stale(it->second) ? byFrontId_.erase(it) : std::next(it);
  if (last716_ && stale(last716_)) last716_ = nullptr;
}

// The swap empties closed_, so a request is handed out once.
std::vector<std::shared_ptr<LogRequest>> RequestTracker::TakeClosed() {
  std::vector<Ptr> out;
  out.swap(closed_);
  return out;
}

// For the end of the input: closes the synchronous call, the submissions not yet sent and then the
// sent requests, whatever their age. The results are fetched with TakeClosed afterwards.
void RequestTracker::CloseAll() {
  if (sync_) Close(sync_);
  std::vector<Ptr> pending;
  for (const Pending& p : pending_) pending.push_back(p.r);
  for (const Ptr& r : pending) Close(r);
  std::vector<Ptr> open;
  for (auto& [id, r] : byMsgId_)
    if (!r->closed) open.push_back(r);
  std::sort(open.begin(), open.end(), [](const Ptr& a, const Ptr& b) { return a->id < b->id; });
  for (const Ptr& r : open) Close(r);
}

// The argument may be an account or a customer number. Lines of one request may show either, so
// the counterpart learnt from a login is tried in both directions.
bool RequestTracker::HasAccount(const LogRequest& r, const std::string& account) const {
  if (r.accounts.count(account)) return true;
  auto n = numberOf_.find(account);
  if (n != numberOf_.end() && r.accounts.count(n->second)) return true;
  auto a = accountOf_.find(account);
  return a != accountOf_.end() && r.accounts.count(a->second);
}

}  // namespace zelk::log_tool
