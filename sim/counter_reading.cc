// The reading side of the counter: replies, codes, messages, rows and tokens.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "sim/c_text.h"
#include "sim/counter.h"

namespace zelk::sim {
namespace {

// Longest item value that GetItem writes whole in its journal line; a 100-byte value shows its
// first 64 bytes and then "...(100 bytes)".
constexpr size_t kShownBytes = 64;

// What Visible refers to for an unknown session. It returns a reference, so this has to outlive
// the call.
const Answer kNoAnswer{};

}  // namespace

// No timer ends a wait: pending is cleared by the first look at or after readyAt. Since a look may
// write to the session, the caller must hold its shard's lock. A session marked never stays
// pending however late it is.
bool Counter::Replied(Session& s) {
  if (s.pending && !s.never && Now() >= s.readyAt) s.pending = false;
  return s.ran && !s.pending;
}

// Before a run, and once the reply is in, this is the real answer; between the two it is the
// waiting one. The reference points into the session, so it may be used only while the shard's
// lock is held.
const Answer& Counter::Visible(uint32_t sess) {
  Session* s = Find(sess);
  if (!s) return kNoAnswer;
  return !s->ran || Replied(*s) ? s->answer : s->waiting;
}

// Null covers an unknown session, a row outside the answer and a field the row lacks. A waiting
// answer from AnswerRequest has no rows, so items read as missing until the reply is in.
const std::string* Counter::Item(uint32_t sess, int field, int row) {
  const Answer& a = Visible(sess);
  if (row < 0 || static_cast<size_t>(row) >= a.rows.size()) return nullptr;
  auto it = a.rows[static_cast<size_t>(row)].find(field);
  return it == a.rows[static_cast<size_t>(row)].end() ? nullptr : &it->second;
}

int Counter::IsReplyed(uint32_t sess, int waitMs) {
  std::unique_lock<std::mutex> lock(ShardOf(sess).mu);
  // A negative waitMs counts as 0, which means one look and no wait.
  const Clock::time_point deadline = Now() + std::chrono::milliseconds(std::max(0, waitMs));
  for (;;) {
    // Taken before the time is read below, so the count handed to WaitFor is never newer than the
    // time the checks used.
    const uint64_t moves = ClockMoves();
    // Looked up again after every wait: another thread may have released the session.
    Session* s = Find(sess);
    const bool replied = s && Replied(*s);
    // A session that is gone or has not run ends the loop at once with 0, since waiting could not
    // bring a reply.
    if (replied || !s || !s->ran || Now() >= deadline) {
      Note("Fix_IsReplyed", [&] {
        return "Fix_IsReplyed(" + Num(sess) + ", " + Num(waitMs) + ") -> " + Num(replied);
      });
      return replied ? 1 : 0;
    }
    // Sleeps to whichever comes first. With waitMs 500 and a reply due in 200 ms the wait aims at
    // 200 and the next pass returns 1; with a reply due in 800 ms it aims at 500 and returns 0.
    WaitFor(lock, s->never ? deadline : std::min(deadline, s->readyAt), moves);
  }
}

int32_t Counter::GetCode(uint32_t sess) {
  int32_t code = 0;
  // Session 0 stands for the last error kept outside any session, which has its own mutex instead
  // of a shard's.
  if (sess == 0) {
    std::lock_guard<std::mutex> lock(lastErrorMu_);
    code = lastCode_;
  } else {
    std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
    // Find comes first because Visible would give an unknown session code 0, which reads as
    // success.
    code = Find(sess) ? Visible(sess).code : kInvalidSession;
  }
  Note("Fix_GetCode", [&] { return "Fix_GetCode(" + Num(sess) + ") -> " + Num(code); });
  return code;
}

char* Counter::GetErrMsg(uint32_t sess, char* buf, int size) {
  // A copy, so that the caller's buffer and the journal line are filled after the lock is
  // released.
  std::string msg;
  if (sess == 0) {
    std::lock_guard<std::mutex> lock(lastErrorMu_);
    msg = lastMessage_;
  } else {
    std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
    msg = Find(sess) ? Visible(sess).message : "invalid session";
  }
  CopyOut(msg, buf, size);
  Note("Fix_GetErrMsg",
       [&] { return "Fix_GetErrMsg(" + Num(sess) + ", " + Num(size) + ") -> " + Quoted(msg); });
  return buf;
}

int Counter::GetCount(uint32_t sess) {
  std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
  int n = static_cast<int>(std::min<size_t>(Visible(sess).rows.size(), INT_MAX));
  Note("Fix_GetCount", [&] { return "Fix_GetCount(" + Num(sess) + ") -> " + Num(n); });
  return n;
}

char* Counter::GetItem(uint32_t sess, int field, char* buf, int size, int row) {
  std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
  const std::string* v = Item(sess, field, row);
  static const std::string kEmpty;
  // A missing item is copied out as empty text, so the caller cannot tell it from an item that is
  // present but empty.
  const std::string& value = v ? *v : kEmpty;
  CopyOut(value, buf, size);
  Note("Fix_GetItem", [&] {
    // The secret test comes before the length test; otherwise a long secret would show its first
    // 64 bytes.
    std::string shown = journal_.IsSecret(value)      ? kMasked
                        : value.size() <= kShownBytes ? Quoted(value)
                                                      : Quoted(value.substr(0, kShownBytes)) +
                                                            "...(" + Num(value.size()) + " bytes)";
    return "Fix_GetItem(" + Num(sess) + ", " + Num(field) + ", " + Num(size) + ", " + Num(row) +
           ") -> " + shown;
  });
  return buf;
}

int32_t Counter::GetLong(uint32_t sess, int field, int row) {
  std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
  const std::string* v = Item(sess, field, row);
  // Reads the leading integer only: "12.7" gives 12 and "abc" gives 0. The clamp below then turns
  // "3000000000" into 2147483647 instead of letting it wrap.
  long long n = v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
  int32_t r = static_cast<int32_t>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
  Note("Fix_GetLong", [&] {
    return "Fix_GetLong(" + Num(sess) + ", " + Num(field) + ", " + Num(row) + ") -> " + Num(r);
  });
  return r;
}

double Counter::GetDouble(uint32_t sess, int field, int row) {
  std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
  const std::string* v = Item(sess, field, row);
  double d = 0;
  if (v) {
    // The counter's numbers use "." whatever the process locale says.
    std::istringstream in(*v);
    in.imbue(std::locale::classic());
    // Text that does not start with a number, or a number out of double's range, gives 0.
    if (!(in >> d)) d = 0;
  }
  Note("Fix_GetDouble", [&] {
    std::ostringstream shown;
    shown.imbue(std::locale::classic());
    shown.precision(15);
    shown << d;
    return "Fix_GetDouble(" + Num(sess) + ", " + Num(field) + ", " + Num(row) + ") -> " +
           shown.str();
  });
  return d;
}

int Counter::GetToken(uint32_t sess, char* buf, int size) {
  std::lock_guard<std::mutex> lock(ShardOf(sess).mu);
  const std::string& token = Visible(sess).token;
  CopyOut(token, buf, size);
  int r = token.empty() ? 0 : 1;
  Note("Fix_GetToken", [&] {
    // The token is masked without asking IsSecret, so hiding it here does not depend on an earlier
    // AddSecret.
    return "Fix_GetToken(" + Num(sess) + ", " + Num(size) + ") -> " + Num(r) + " " +
           (token.empty() ? "\"\"" : kMasked);
  });
  return r;
}

}  // namespace zelk::sim
