// The simulated counter behind the exported Fix_ calls: connections, sessions, requests and
// their answers, driven by a scenario, with every call written to the journal.
// Thread-safe: every public member takes mu_ for its whole duration, except that the
// latency of Fix_Run and the wait of Fix_IsReplyed are spent waiting on clockMoved_, which
// lets mu_ go, so a slow call holds up no other thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "sim/execute.h"
#include "sim/journal.h"
#include "sim/scenario.h"

namespace zelk::sim {

enum class HeaderField { kWtfs, kFbdm, kDestFbdm, kNode, kToken };

class Counter {
 public:
  Counter();  // loads the default scenario
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;

  int Initialize();
  int WriteLog(int enable);
  int SetAppInfo(const char* name, const char* version);
  int SetDefaultInfo(const char* name, const char* wtfs, const char* fbdm, const char* destFbdm);
  uint32_t Connect(const char* address, const char* user, const char* password, int timeoutSec);
  int SetAutoReconnect(uint32_t conn, int enable);
  int Close(uint32_t conn);
  uint32_t AllocateSession(uint32_t conn);
  int ReleaseSession(uint32_t sess);
  int CreateReq(uint32_t sess, int function);
  int SetHeader(const char* name, HeaderField which, uint32_t sess, const char* value);
  // text is the value as recorded; quoted: a text value the journal may have to mask,
  // otherwise a number it writes as it is.
  int SetField(const char* name, uint32_t sess, int field, const std::string& text, bool quoted);
  int Encode(char* buf64);
  int Run(uint32_t sess, bool async);
  int IsReplyed(uint32_t sess, int waitMs);

  int32_t GetCode(uint32_t sess);
  char* GetErrMsg(uint32_t sess, char* buf, int size);
  int GetCount(uint32_t sess);
  char* GetItem(uint32_t sess, int field, char* buf, int size, int row);
  int32_t GetLong(uint32_t sess, int field, int row);
  double GetDouble(uint32_t sess, int field, int row);
  int GetToken(uint32_t sess, char* buf, int size);
  int Unused(const char* name);

  int LoadScenarioFile(const char* path);
  int LoadScenarioText(const char* text);
  int CopyJournal(char* buf, int size);
  void ClearJournal();
  int OpenSessions();
  int CallCount(const char* name);
  int SetManualClock(int on);
  int AdvanceClock(int ms);

 private:
  using Clock = std::chrono::steady_clock;

  struct Connection {
    std::string address;
    bool open = true;
  };
  struct Session {
    uint32_t conn = 0;
    Header header;
    Request request;
    Answer answer;
    Answer waiting;             // what the session shows while its reply is pending
    bool ran = false;           // some run gave this session an answer
    bool pending = false;       // an asynchronous reply not yet visible
    bool never = false;         // the pending reply never comes
    Clock::time_point readyAt;  // on the counter's clock (Now)
  };
  enum class Source { kDefault, kFile, kText };

  // Requires: mu_ held (for all the helpers below).
  bool Load(Source source, const std::string& value, std::string& note);
  Session* Find(uint32_t sess);
  // Whether the session's reply may be read now; a due reply stops being pending.
  bool Replied(Session& s);
  // The answer as the caller may see it now: the waiting answer while a reply is pending.
  const Answer& Visible(uint32_t sess);
  const std::string* Item(uint32_t sess, int field, int row);
  void SetLastError(int32_t code, const std::string& message);
  std::string ShownField(int field, const std::string& value) const;
  std::string RequestText(const Session& s) const;
  // Counts the call; builds its journal line only when the journal keeps it.
  template <typename MakeLine>
  void Note(std::string_view function, MakeLine&& makeLine) {
    journal_.Count(function);
    if (journal_.Keeping()) journal_.Append(makeLine());
  }
  // The counter's clock: the steady clock, or the manual one while a test drives it.
  Clock::time_point Now() const;
  // Waits on clockMoved_ (mu_ let go meanwhile) until the clock may have reached due: the
  // real time on the steady clock, the next move on the manual one. Callers check again.
  void WaitFor(std::unique_lock<std::mutex>& lock, Clock::time_point due);

  std::mutex mu_;
  std::condition_variable clockMoved_;  // with mu_: the manual clock moved or was switched
  bool manualClock_ = false;            // guarded by mu_
  Clock::time_point manualNow_;         // guarded by mu_: the manual clock's time
  Clock::duration clockOffset_{};       // guarded by mu_: Now() - steady time, after manual spells
  std::mt19937 random_;                 // guarded by mu_: reply delays drawn from a range
  Scenario scenario_;                   // guarded by mu_
  Source source_ = Source::kDefault;    // guarded by mu_
  std::string sourceValue_;             // guarded by mu_: path or text
  std::set<std::string> tokens_;        // guarded by mu_: issued under the current scenario
  uint64_t tokenSerial_ = 0;            // guarded by mu_: never reset, so old tokens stay invalid
  std::map<uint32_t, Connection> connections_;  // guarded by mu_
  std::map<uint32_t, Session> sessions_;        // guarded by mu_
  uint32_t nextConn_ = 1;                       // guarded by mu_
  uint32_t nextSession_ = 1001;                 // guarded by mu_
  int allocated_ = 0;                           // guarded by mu_
  int released_ = 0;                            // guarded by mu_
  int32_t lastCode_ = 0;                        // guarded by mu_: answered for session 0
  std::string lastMessage_;                     // guarded by mu_
  Journal journal_;                             // guarded by mu_
};

// The one counter of the process.
Counter& TheCounter();

}  // namespace zelk::sim
