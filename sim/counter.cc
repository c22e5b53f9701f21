/*
 * Plays the server side of a client library: it hands out connections and sessions, collects a
 * request's header and fields in its session, and has Run work out the answer from the loaded
 * scenario. Run stores that answer in the session with the time at which an asynchronous reply
 * falls due, measured on a clock that tests can drive by hand. Calls are counted and described
 * through Note, with passwords and tokens masked. Where a session's shard lock and mu_ are both
 * needed, the shard lock comes first; taking them the other way round could deadlock.
 */
#include "sim/counter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim/c_text.h"
#include "sim/module_folder.h"
#include "sim/password_code.h"

namespace zelk::sim {
namespace {

std::string Env(const char* name) { return Text(std::getenv(name)); }

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  out = all.str();
  return true;
}

}  // namespace

// Made on the first call, which also loads the default scenario; the language makes this first use
// safe from several threads at once.
Counter& TheCounter() {
  static Counter counter;
  return counter;
}

// Takes mu_ because Load requires it. A rejected scenario does not stop construction: the counter
// keeps its default-constructed scenario and the journal note gives the reason.
Counter::Counter() {
  std::unique_lock<std::shared_mutex> lock(mu_);
  std::string note;
  bool ok = Load(Source::kDefault, "", note);
  Note("", [&] { return std::string("# scenario ") + (ok ? "" : "rejected: ") + note; });
}

// manualNow_ and clockOffset_ are stored before the flag that makes them count, so this read needs
// no lock.
Counter::Clock::time_point Counter::Now() const {
  if (manualClock_.load()) return Clock::time_point(Clock::duration(manualNow_.load()));
  return Clock::now() + Clock::duration(clockOffset_.load());
}

// The session lock is released before clockMu_ is taken and taken again after clockMu_ is
// released, so the two are never held together here. Meanwhile another thread may release the
// session, so pointers into it are not valid afterwards.
void Counter::WaitFor(std::unique_lock<std::mutex>& lock, Clock::time_point due, uint64_t moves) {
  lock.unlock();
  {
    std::unique_lock<std::mutex> clock(clockMu_);
    // A move after `moves` was read has changed the count under clockMu_, so none is missed.
    auto moved = [&] { return clockMoves_.load() != moves; };
    if (manualClock_.load()) {
      // No time-out here: real time does not bring a manual clock nearer to due, only a move or a
      // switch does.
      clockMoved_.wait(clock, moved);
    } else {
      // due is on the counter's clock, which is steady time plus the offset, so the offset is
      // taken off again. With an offset of 5000 ms, a due time of 12000 is reached at steady time
      // 7000.
      clockMoved_.wait_until(clock, due - Clock::duration(clockOffset_.load()), moved);
    }
  }
  lock.lock();
}

template <typename Change>
void Counter::MoveClock(Change&& change) {
  // The change comes before the count. Waiters read the count first and the time second, so
  // whoever sees the new count also sees the new time. In the other order a waiter could pair the
  // new count with the old time and sleep through the move.
  std::lock_guard<std::mutex> clock(clockMu_);
  change();
  clockMoves_.fetch_add(1);
  clockMoved_.notify_all();
}

// Parses into a local scenario first, so a missing explicit file or a parse error returns false
// with the scenario, tokens and remembered source untouched. A missing default file is no error:
// the empty text is parsed instead. The journal file is set from the environment in either case.
bool Counter::Load(Source source, const std::string& value, std::string& note) {
  journal_.SetFile(Env("ZELK_SIM_JOURNAL"));
  std::string text;
  std::string where = "text";
  if (source != Source::kText) {
    std::string path = value;
    if (source == Source::kDefault) {
      path = Env("ZELK_SIM_SCENARIO");
      if (path.empty()) path = ModuleFolder() + "FixApi.scenario";
    }
    where = path;
    if (!ReadFile(path, text)) {
      if (source == Source::kFile) {
        note = "cannot read " + path;
        return false;
      }
      where = "none (" + path + " missing): empty counter";
    }
  } else {
    text = value;
  }
  Scenario parsed;
  std::string error;
  if (!ParseScenario(text, parsed, error)) {
    note = where + ": " + error;
    return false;
  }
  // Tokens belong to the scenario that issued them and go with it. Connections and sessions stay
  // as they are.
  scenario_ = std::move(parsed);
  tokens_.clear();
  {
    std::lock_guard<std::mutex> lock(randomMu_);
    // Reseeding on each load makes the drawn reply delays start the same sequence again.
    random_.seed(scenario_.seed);
  }
  journal_.KeepInMemory(scenario_.journal);
  // Remembered only after success, so Initialize goes back to the last source that loaded.
  source_ = source;
  sourceValue_ = value;
  note = where;
  return true;
}

// Returns null for an unknown session. The pointer holds only while the shard stays locked, since
// ReleaseSession may move the session out and destroy it.
Counter::Session* Counter::Find(uint32_t sess) {
  auto& sessions = ShardOf(sess).sessions;
  auto it = sessions.find(sess);
  return it == sessions.end() ? nullptr : it->second.get();
}

// Has its own lock, so it can be called with mu_ or a shard lock held.
void Counter::SetLastError(int32_t code, const std::string& message) {
  std::lock_guard<std::mutex> lock(lastErrorMu_);
  lastCode_ = code;
  lastMessage_ = message;
}

// The kFieldJymm field is masked whatever it holds; other values go through the journal, which
// learns secrets from Encode and Run.
std::string Counter::ShownField(int field, const std::string& value) const {
  return field == kFieldJymm ? kMasked : journal_.Shown(value);
}

std::string Counter::RequestText(const Session& s) const {
  std::string out = "[" + Num(s.request.function);
  for (const auto& [field, value] : s.request.fields)
    out += " " + Num(field) + "=" + ShownField(field, value);
  if (!s.header.token.empty()) out += " token=***";
  return out + "]";
}

// Loads the remembered source again, so an edited scenario file takes effect here and earlier
// tokens end. Returns 0 when the scenario is rejected or switches initialisation off.
int Counter::Initialize() {
  std::unique_lock<std::shared_mutex> lock(mu_);
  std::string note;
  bool loaded = Load(source_, sourceValue_, note);
  int r = loaded && scenario_.initialize ? 1 : 0;
  if (!r) SetLastError(kRunFailed, loaded ? "initialize switched off" : "scenario rejected");
  Note("Fix_Initialize", [&] {
    return "Fix_Initialize() -> " + Num(r) + " [scenario " + (loaded ? "" : "rejected: ") + note +
           "]";
  });
  return r;
}

// The flag is only noted in the journal; it changes nothing in the counter.
int Counter::WriteLog(int enable) {
  Note("Fix_WriteLog", [&] { return "Fix_WriteLog(" + Num(enable) + ") -> 1"; });
  return 1;
}

int Counter::SetAppInfo(const char* name, const char* version) {
  Note("Fix_SetAppInfo", [&] {
    return "Fix_SetAppInfo(" + Quoted(Text(name)) + ", " + Quoted(Text(version)) + ") -> 1";
  });
  return 1;
}

int Counter::SetDefaultInfo(const char* name, const char* wtfs, const char* fbdm,
                            const char* destFbdm) {
  Note("Fix_SetDefaultInfo", [&] {
    return "Fix_SetDefaultInfo(" + Quoted(Text(name)) + ", " + Quoted(Text(wtfs)) + ", " +
           Quoted(Text(fbdm)) + ", " + Quoted(Text(destFbdm)) + ") -> 1";
  });
  return 1;
}

// The password is left unnamed and appears masked in the journal. Handles count up from 1, which
// leaves 0 to mean refused.
uint32_t Counter::Connect(const char* address, const char* user, const char*, int timeoutSec) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  const std::string a = Text(address);
  uint32_t h = 0;
  if (scenario_.connect && scenario_.refused.count(a) == 0) {
    h = nextConn_++;
    connections_[h] = Connection{a, true};
  } else {
    SetLastError(kRefused, "connection refused: " + a);
  }
  Note("Fix_Connect", [&] {
    return "Fix_Connect(" + Quoted(a) + ", " + Quoted(Text(user)) + ", " + kMasked + ", " +
           Num(timeoutSec) + ") -> " + Num(h);
  });
  return h;
}

int Counter::SetAutoReconnect(uint32_t conn, int enable) {
  std::shared_lock<std::shared_mutex> lock(mu_);
  int r = connections_.count(conn) ? 1 : 0;
  Note("Fix_SetAutoReconnect",
       [&] { return "Fix_SetAutoReconnect(" + Num(conn) + ", " + Num(enable) + ") -> " + Num(r); });
  return r;
}

int Counter::Close(uint32_t conn) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  auto it = connections_.find(conn);
  int r = it != connections_.end() && it->second.open ? 1 : 0;
  // The entry is kept and only marked closed, so a second Close returns 0 and a later Run on its
  // sessions reports a closed connection.
  if (r) it->second.open = false;
  Note("Fix_Close", [&] { return "Fix_Close(" + Num(conn) + ") -> " + Num(r); });
  return r;
}

// Checks the connection under mu_, lets that go, and only then locks the shard, so the two locks
// do not overlap. Numbers start at 1001 and spread by remainder: 1001 % 64 is 41, so the first
// session lies in shard 41 and the next in 42.
uint32_t Counter::AllocateSession(uint32_t conn) {
  uint32_t s = 0;
  {
    std::shared_lock<std::shared_mutex> lock(mu_);
    auto it = connections_.find(conn);
    if (it == connections_.end() || !it->second.open) {
      SetLastError(kNoSession, "no open connection " + Num(conn));
    } else if (!scenario_.allocate) {
      SetLastError(kNoSession, "no session available");
    } else {
      // Atomic because several threads may allocate at once under the shared lock.
      s = nextSession_.fetch_add(1);
    }
  }
  std::unique_ptr<Session> old;  // a released one, torn down here once the lock is let go
  if (s != 0) {
    auto fresh = std::make_unique<Session>();
    fresh->conn = conn;
    Shard& shard = ShardOf(s);
    std::lock_guard<std::mutex> lock(shard.mu);
    // Each allocation takes at most one released session off the shard, which spreads the cost of
    // tearing them down.
    if (!shard.released.empty()) {
      old = std::move(shard.released.back());
      shard.released.pop_back();
    }
    shard.sessions.emplace(s, std::move(fresh));
    // Counted while the shard is locked, so the session cannot be released before it has been
    // counted.
    allocated_.fetch_add(1);
  }
  Note("Fix_AllocateSession",
       [&] { return "Fix_AllocateSession(" + Num(conn) + ") -> " + Num(s); });
  return s;
}

int Counter::ReleaseSession(uint32_t sess) {
  std::unique_ptr<Session> doomed;  // torn down once the lock is let go
  int r = 0;
  {
    Shard& shard = ShardOf(sess);
    std::lock_guard<std::mutex> lock(shard.mu);
    auto it = shard.sessions.find(sess);
    if (it != shard.sessions.end()) {
      // Up to 32 released sessions wait per shard; beyond that the session is destroyed here,
      // after the lock is let go.
      if (shard.released.size() < kReleasedKept)
        shard.released.push_back(std::move(it->second));
      else
        doomed = std::move(it->second);
      shard.sessions.erase(it);
      r = 1;
    }
  }
  // r is 0 for an unknown session, so a repeated release does not upset the count of open
  // sessions.
  released_.fetch_add(r);
  Note("Fix_ReleaseSession", [&] { return "Fix_ReleaseSession(" + Num(sess) + ") -> " + Num(r); });
  return r;
}

// Starts the request afresh: earlier fields, the old answer and a pending reply are dropped, while
// the header with its token stays. A function the scenario does not list can be created; one
// listed with create off returns 0, and Run then answers that there is no request.
int Counter::CreateReq(uint32_t sess, int function) {
  std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
  int r = 0;
  if (Session* s = Find(sess)) {
    std::shared_lock<std::shared_mutex> config(mu_);
    auto entry = scenario_.functions.find(function);
    s->request = Request{};
    s->request.function = function;
    s->request.created = entry == scenario_.functions.end() || entry->second.create;
    s->answer = Answer{};
    s->ran = s->pending = false;
    r = s->request.created ? 1 : 0;
  }
  Note("Fix_CreateReq",
       [&] { return "Fix_CreateReq(" + Num(sess) + ", " + Num(function) + ") -> " + Num(r); });
  return r;
}

// Serves several exported calls; name is the one written to the journal. The value stays in the
// session across requests until it is set again.
int Counter::SetHeader(const char* name, HeaderField which, uint32_t sess, const char* value) {
  std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
  const std::string v = Text(value);
  int r = 0;
  if (Session* s = Find(sess)) {
    Header& h = s->header;
    switch (which) {
      case HeaderField::kWtfs:
        h.wtfs = v;
        break;
      case HeaderField::kFbdm:
        h.fbdm = v;
        break;
      case HeaderField::kDestFbdm:
        h.destFbdm = v;
        break;
      case HeaderField::kNode:
        h.node = v;
        break;
      case HeaderField::kToken:
        h.token = v;
        break;
    }
    r = 1;
  }
  Note(name, [&] {
    const std::string shown =
        which == HeaderField::kToken && !v.empty() ? kMasked : journal_.Shown(v);
    return std::string(name) + "(" + Num(sess) + ", " + shown + ") -> " + Num(r);
  });
  return r;
}

// Setting a field again replaces its text. Fields set before CreateReq are lost, since that call
// replaces the whole request.
int Counter::SetField(const char* name, uint32_t sess, int field, const std::string& text,
                      bool quoted) {
  std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
  int r = 0;
  if (Session* s = Find(sess)) {
    s->request.fields[field] = text;
    r = 1;
  }
  Note(name, [&] {
    return std::string(name) + "(" + Num(sess) + ", " + Num(field) + ", " +
           (quoted ? ShownField(field, text) : text) + ") -> " + Num(r);
  });
  return r;
}

int Counter::Encode(char* buf64) {
  const bool terminated = buf64 && std::memchr(buf64, 0, kEncodeBufferSize);
  // Copied before EncodeInPlace overwrites the buffer. The search for the terminating zero bounds
  // the read; without one the copy stays empty.
  const std::string clear = terminated ? std::string(buf64) : std::string();
  int r = EncodeInPlace(buf64) ? 1 : 0;
  if (r) {
    // Both the clear and the encoded text become secrets, so the journal can mask either when a
    // later field carries it.
    journal_.AddSecret(clear);
    journal_.AddSecret(buf64);
  }
  Note("Fix_Encode", [&] { return std::string("Fix_Encode(") + kMasked + ") -> " + Num(r); });
  return r;
}

// Returns 1 when the request ran and 0 when it did not, but stores an answer with its code in both
// cases, except for an unknown session. The shard stays locked from finding the session until the
// answer is stored.
int Counter::Run(uint32_t sess, bool async) {
  const char* name = async ? "Fix_AsyncRun" : "Fix_Run";
  std::unique_lock<std::mutex> lock(ShardOf(sess).mu);
  Session* s = Find(sess);
  if (!s) {
    SetLastError(kInvalidSession, "invalid session");
    Note(name, [&] { return std::string(name) + "(" + Num(sess) + ") -> 0 invalid session"; });
    return 0;
  }
  Outcome out;
  {
    // A login issues a token; every other request only reads the scenario and the tokens.
    std::shared_lock<std::shared_mutex> reading(mu_, std::defer_lock);
    std::unique_lock<std::shared_mutex> writing(mu_, std::defer_lock);
    if (s->request.function == kLoginFunction)
      writing.lock();
    else
      reading.lock();
    auto conn = connections_.find(s->conn);
    if (conn == connections_.end() || !conn->second.open) {
      out.ran = false;
      out.answer.code = kConnectionClosed;
      out.answer.message = "connection closed";
    } else if (!s->request.created) {
      out.ran = false;
      out.answer.code = kNoRequest;
      out.answer.message = "no request created";
    } else {
      out = AnswerRequest(scenario_, s->request, s->header, tokens_, tokenSerial_);
    }
  }
  // Registered before the journal line below is built, so a newly issued token is already known as
  // a secret.
  journal_.AddSecret(out.answer.token);
  if (out.answer.code < 0) SetLastError(out.answer.code, out.answer.message);
  const int r = out.ran ? 1 : 0;
  int delay = out.replyDelayMs;
  // Both ends can be drawn: 100 and 300 give a delay from 100 to 300 ms. A maximum that is not
  // above the delay leaves it fixed.
  if (out.replyDelayMaxMs > delay) {
    std::lock_guard<std::mutex> drawing(randomMu_);
    delay = std::uniform_int_distribution<int>(delay, out.replyDelayMaxMs)(random_);
  }
  // Has to come before the moves below, which empty the answer that this line reads.
  Note(name, [&] {
    std::string line = std::string(name) + "(" + Num(sess) + ") -> " + Num(r) + " " +
                       RequestText(*s) + " code=" + Num(out.answer.code) +
                       " rows=" + Num(static_cast<long long>(out.answer.rows.size()));
    if (!out.answer.message.empty()) line += " " + Quoted(out.answer.message);
    if (async && r) line += delay < 0 ? " reply=never" : " reply=" + Num(delay) + "ms";
    return line;
  });
  s->answer = std::move(out.answer);
  s->waiting = std::move(out.waiting);
  s->ran = true;
  // An asynchronous run that was refused is not pending, so its error can be read at once.
  s->pending = async && r;
  s->never = delay < 0;
  s->readyAt = Now() + std::chrono::milliseconds(std::max(0, delay));
  if (!async && out.latencyMs > 0) {
    // The caller's session is not touched meanwhile; other threads go on while this one waits.
    const Clock::time_point done = Now() + std::chrono::milliseconds(out.latencyMs);
    for (;;) {
      // The count is read before the time. A clock move after this point makes WaitFor return at
      // once instead of being missed.
      const uint64_t moves = ClockMoves();
      if (Now() >= done) break;
      // The session may be released during the wait, so nothing after this uses s, and r was
      // worked out beforehand.
      WaitFor(lock, done, moves);
    }
  }
  return r;
}

int Counter::Unused(const char* name) {
  Note(name, [&] { return std::string(name) + "(...) -> 0"; });
  return 0;
}

// A null or empty path loads the default scenario. On failure the previous scenario stays in
// force.
int Counter::LoadScenarioFile(const char* path) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  const std::string p = Text(path);
  std::string note;
  int r = Load(p.empty() ? Source::kDefault : Source::kFile, p, note) ? 1 : 0;
  Note("FixSim_LoadScenario",
       [&] { return "FixSim_LoadScenario(" + Quoted(p) + ") -> " + Num(r) + " [" + note + "]"; });
  return r;
}

// The journal gets the length of the text, not the text itself.
int Counter::LoadScenarioText(const char* text) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  const std::string t = Text(text);
  std::string note;
  int r = Load(Source::kText, t, note) ? 1 : 0;
  Note("FixSim_LoadScenarioText", [&] {
    return "FixSim_LoadScenarioText(" + Num(t.size()) + " bytes) -> " + Num(r) + " [" + note + "]";
  });
  return r;
}

// Returns the full length, not the copied one, so a caller can size its buffer as the result plus
// one. With 500 bytes of journal and a size of 100, 99 bytes and a zero are copied and 500 is
// returned.
int Counter::CopyJournal(char* buf, int size) {
  const std::string text = journal_.Text();
  CopyOut(text, buf, size);
  return static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
}

void Counter::ClearJournal() { journal_.Clear(); }

int Counter::OpenSessions() { return allocated_.load() - released_.load(); }

int Counter::CallCount(const char* name) { return journal_.CallCount(Text(name)); }

// Returns the previous mode. Setting the same mode again leaves the time alone but still wakes the
// waiters, which check and wait on.
int Counter::SetManualClock(int on) {
  int was = 0;
  MoveClock([&] {
    was = manualClock_.load() ? 1 : 0;
    if (on && !was) {
      // The manual clock starts at the current time, so readers see no jump.
      manualNow_.store(Now().time_since_epoch().count());
      manualClock_.store(true);
    } else if (!on && was) {
      // The steady clock takes over from the manual time, so time never runs backwards.
      clockOffset_.store(manualNow_.load() - Clock::now().time_since_epoch().count());
      // If manual time stood at 6000 when steady time was 1000, the offset is 5000, and at steady
      // time 1200 Now gives 6200.
      manualClock_.store(false);
    }
  });
  Note("FixSim_SetManualClock",
       [&] { return "FixSim_SetManualClock(" + Num(on) + ") -> " + Num(was); });
  return was;
}

// Returns 0 and leaves the time alone unless the clock is manual and ms is not negative. A Run
// with 200 ms of latency wakes after an advance of 150, waits again, and ends after 50 more.
int Counter::AdvanceClock(int ms) {
  int r = 0;
  MoveClock([&] {
    r = manualClock_.load() && ms >= 0 ? 1 : 0;
    if (r)
      manualNow_.fetch_add(
          std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)).count());
  });
  Note("FixSim_AdvanceClock", [&] { return "FixSim_AdvanceClock(" + Num(ms) + ") -> " + Num(r); });
  return r;
}

}  // namespace zelk::sim
