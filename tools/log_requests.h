// Which entries of the library's log belong to which front request, and how each ended,
// read from the texts the library writes:
// - synchronous: "[UniEntry]FuncNO:" starts a request; the host makes one such call at a
//   time, so the lines up to the next one are its own; the counter's answer, its error
//   number or a failed login says how it ended;
// - asynchronous: "SendID[..]" lines log the customer in, "SendID[..]MsgID[m][front]_counter"
//   sends the counter request, "MsgID[m].." lines carry its reply, the time-out names m too;
//   front function 716 sends two counter requests (m+1 and m+2 after its own m) and ends with
//   "收到柜台的多功能号应答iFrontMsgID：m". Submissions from several host threads interleave:
//   each login line goes to the submission of its account and login send id that has reached
//   that step, a send to the oldest logged-in one of the customer number it names, else the
//   oldest logged-in one.
// Lines that name no request are counted to the request of the nearest earlier line that
// does. Where the log leaves the outcome out, the request has none (or an inferred one).
// Thread-safety: one tracker per stream of entries.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/log_entries.h"

namespace zelk::log_tool {

struct LogRequest {
  enum class Path { kSync, kAsync };
  enum class Outcome { kNone, kAnswered, kError, kRaised };

  uint64_t id = 0;
  Path path = Path::kSync;
  int32_t frontFuncNo = -1;  // -1: the log does not name it
  std::string counterFuncId;
  std::string sendId;           // asynchronous: the message's send id, from its "MsgID" line
  std::vector<int64_t> msgIds;  // message numbers of its counter requests
  std::set<std::string> accounts;
  int64_t start = 0;     // timeline of log_time.h
  int64_t lastSeen = 0;  // its latest entry
  int64_t outcomeAt = -1;
  bool dated = false;
  std::shared_ptr<const LogSource> file;  // where it begins
  int64_t line = 0;

  Outcome outcome = Outcome::kNone;
  int32_t errorNo = 0;  // the front's error number ("error_no")
  bool hasCounterCode = false;
  int32_t counterCode = 0;  // the counter's own code, when it gave one
  bool inferred = false;    // read from what the log leaves out
  int32_t rows = -1;
  bool loginTried = false;
  bool loginDone = false;
  bool combinedExpired = false;
  bool closed = false;

  // Synchronous: to its last line; asynchronous: to the counter's reply (or the time-out).
  int64_t Duration() const {
    return (path == Path::kAsync && outcomeAt >= 0 ? outcomeAt : lastSeen) - start;
  }
};

class RequestTracker {
 public:
  // The request the line belongs to, or nullptr.
  std::shared_ptr<LogRequest> Place(const EntryLine& e);
  // The requests that ended since the last call, in the order they ended.
  std::vector<std::shared_ptr<LogRequest>> TakeClosed();
  // Ends every request still open (end of the input).
  void CloseAll();
  // Whether the request is the account's: by the account or by the customer number the
  // counter gave that account at a login the log showed.
  bool HasAccount(const LogRequest& r, const std::string& account) const;

 private:
  using Ptr = std::shared_ptr<LogRequest>;
  // An asynchronous submission not yet sent, and how far its login lines have come.
  struct Pending {
    enum class Stage { kLoggingIn, kLoginSent, kTokenTaken, kReady };
    Ptr r;
    std::string loginSendId;  // the request's l_send_id, which its login lines name
    std::string account;
    Stage stage = Stage::kReady;
    bool prepared = false;  // "SetReqBeforeAsyn" seen
  };
  using Stage = Pending::Stage;
  static constexpr unsigned Bit(Stage s) { return 1u << static_cast<unsigned>(s); }
  static const unsigned kLoggingInStages;  // every stage before kReady

  Ptr Classify(const EntryLine& e, const std::string& t);
  Ptr OnSendId(const EntryLine& e, const std::string& t, size_t at);
  Ptr OnMsgId(const EntryLine& e, const std::string& t, size_t at);
  Ptr OnSyncFunc(const EntryLine& e, const std::string& t, size_t at);
  Ptr OnDelivery(const EntryLine& e, const std::string& t, size_t at);
  Ptr Open(LogRequest::Path path, const EntryLine& e);
  Ptr SyncRequest(const EntryLine& e);
  Ptr OnLoginLine(const EntryLine& e, const std::string& t, size_t at, const std::string& sendId);
  Ptr OnPrepare(const EntryLine& e);
  Ptr FieldFailed(int32_t front);
  Ptr TakeForSend(const EntryLine& e, const std::string& t);
  // The oldest pending one of the login send id (any when null) and account (any when empty)
  // at one of the stages (Bit() of each).
  Pending* FindPending(const std::string* sendId, const std::string& account, unsigned stages);
  Pending& OpenPending(const EntryLine& e, const std::string& sendId, const std::string& account,
                       Stage stage);
  bool Awaiting716Part() const;
  Ptr ByMsgId(int64_t id) const;
  Ptr ByFrontId(int64_t id) const;
  void SetOutcome(LogRequest& r, LogRequest::Outcome o, int32_t errorNo, int64_t at);
  void SetCounterCode(LogRequest& r, int32_t code);
  void Close(Ptr r);  // by value: r may be held by pending_ alone
  void Sweep(int64_t now);
  void LoginDone(LogRequest& r, const std::string& t, size_t at);

  Ptr sync_;                      // the synchronous call in progress (or the last one)
  std::vector<Pending> pending_;  // submissions not yet sent, oldest first
  Ptr last716_;                   // the last combined request sent
  Ptr lastPartReplied_;           // the combined request of the last part's reply line
  Ptr context_;                   // for lines that name no request
  Ptr lastHead_;                  // for lines that continue an entry
  std::unordered_map<int64_t, Ptr> byMsgId_;
  std::unordered_map<int64_t, Ptr> byFrontId_;
  std::vector<Ptr> closed_;
  std::map<std::string, std::string> numberOf_;   // account -> customer number
  std::map<std::string, std::string> accountOf_;  // customer number -> account
  uint64_t nextId_ = 1;
  int64_t now_ = 0;
  int64_t swept_ = 0;
};

}  // namespace zelk::log_tool
