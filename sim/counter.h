// The simulated counter behind the exported Fix_ calls: connections, sessions, requests and
// their answers, driven by a scenario, with every call written to the journal.
// Thread-safe: a session's calls lock only the shard of sessions it lies in, so callers on
// different sessions seldom meet; the scenario, connections and tokens are read under a
// shared lock that only loading, connecting and logging in take exclusively. The latency of
// Fix_Run and the wait of Fix_IsReplyed are spent waiting on the clock with no lock held.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

  struct Shard {
    std::mutex mu;
    std::unordered_map<uint32_t, std::unique_ptr<Session>> sessions;  // guarded by mu
    // Released sessions, torn down by the next allocation of this shard: the caller that
    // releases (a library's one reply thread) does not pay for it.
    std::vector<std::unique_ptr<Session>> released;  // guarded by mu
  };
  static constexpr size_t kShards = 64;
  static constexpr size_t kReleasedKept = 32;  // per shard

  // Requires: mu_ held exclusively.
  bool Load(Source source, const std::string& value, std::string& note);
  Shard& ShardOf(uint32_t sess) { return shards_[sess % kShards]; }
  // Requires: the session's shard locked (for the session helpers below).
  Session* Find(uint32_t sess);
  // Whether the session's reply may be read now; a due reply stops being pending.
  bool Replied(Session& s);
  // The answer as the caller may see it now: the waiting answer while a reply is pending.
  const Answer& Visible(uint32_t sess);
  const std::string* Item(uint32_t sess, int field, int row);
  void SetLastError(int32_t code, const std::string& message);  // takes lastErrorMu_
  std::string ShownField(int field, const std::string& value) const;
  std::string RequestText(const Session& s) const;
  // Counts the call; builds its journal line only when the journal keeps it.
  template <typename MakeLine>
  void Note(std::string_view function, MakeLine&& makeLine) {
    journal_.Count(function);
    if (journal_.Keeping()) journal_.Append(makeLine());
  }
  // The counter's clock: the steady clock, or the manual one while a test drives it. Read
  // without a lock.
  Clock::time_point Now() const;
  // How often the clock was moved or switched; read before deciding to wait.
  uint64_t ClockMoves() const { return clockMoves_.load(std::memory_order_acquire); }
  // Lets the session lock go and waits until the clock may have reached due (the real time
  // on the steady clock) or has moved since `moves` was read; then locks again. Callers
  // look the session up again and check once more.
  void WaitFor(std::unique_lock<std::mutex>& lock, Clock::time_point due, uint64_t moves);
  // Changes the clock under clockMu_ and wakes every waiter.
  template <typename Change>
  void MoveClock(Change&& change);

  std::array<Shard, kShards> shards_;
  std::atomic<uint32_t> nextSession_{1001};
  std::atomic<int> allocated_{0};
  std::atomic<int> released_{0};

  std::shared_mutex mu_;  // exclusive: loading, connecting, logging in; shared: the rest
  Scenario scenario_;     // guarded by mu_
  Source source_ = Source::kDefault;  // guarded by mu_
  std::string sourceValue_;           // guarded by mu_: path or text
  std::set<std::string> tokens_;      // guarded by mu_: issued under the current scenario
  uint64_t tokenSerial_ = 0;          // guarded by mu_: never reset, so old tokens stay invalid
  std::map<uint32_t, Connection> connections_;  // guarded by mu_
  uint32_t nextConn_ = 1;                       // guarded by mu_

  std::mutex randomMu_;
  std::mt19937 random_;  // guarded by randomMu_: reply delays drawn from a range

  std::mutex lastErrorMu_;
  int32_t lastCode_ = 0;     // guarded by lastErrorMu_: answered for session 0
  std::string lastMessage_;  // guarded by lastErrorMu_

  std::mutex clockMu_;                   // serialises the clock's changes
  std::condition_variable clockMoved_;   // with clockMu_: the clock moved or was switched
  std::atomic<uint64_t> clockMoves_{0};  // changed under clockMu_
  std::atomic<bool> manualClock_{false};
  std::atomic<Clock::rep> manualNow_{0};    // the manual clock's time since the epoch
  std::atomic<Clock::rep> clockOffset_{0};  // Now() - steady time, after manual spells

  Journal journal_;  // thread-safe itself
};

// The one counter of the process.
Counter& TheCounter();

}  // namespace zelk::sim
