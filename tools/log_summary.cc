/*
 * Gathers figures for each front function and prints them as a report. While lines arrive, only
 * the requests containing the wanted text are marked; a request is filtered and counted when it
 * closes, since its outcome and duration are read then. Print works on the finished totals, so it
 * belongs after the last closing.
 */
#include "tools/log_summary.h"

#include <algorithm>
#include <tuple>

#include "platform/platform.h"
#include "tools/log_time.h"

namespace zelk::log_tool {

namespace {

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Only an inferred -59 or -61 gets the long explanation. An error -61 with code -120 found in the
// log reads "error -61, counter code -120".
std::string ErrorText(const LogSummary::ErrorKey& k) {
  if (k.raised) return "raised to the host (no error number)";
  std::string s = "error " + std::to_string(k.errorNo);
  if (k.hasCode) s += ", counter code " + std::to_string(k.code);
  if (k.inferred)
    s += k.errorNo == -59 || k.errorNo == -61
             ? " (inferred: the counter refused the login, which the library does not log)"
             : " (inferred)";
  return s;
}

}  // namespace

// All five fields take part, so the same error number with another counter code, or once logged
// and once inferred, gets its own row.
bool LogSummary::ErrorKey::operator<(const ErrorKey& o) const {
  return std::tie(raised, errorNo, hasCode, code, inferred) <
         std::tie(o.raised, o.errorNo, o.hasCode, o.code, o.inferred);
}

LogSummary::LogSummary(const LogFilter& filter, const RequestTracker& tracker, size_t slowest)
    : filter_(filter), tracker_(tracker), slowest_(slowest) {}

void LogSummary::OnLine(const EntryLine& e, const std::shared_ptr<LogRequest>& r) {
  // One match is enough for a request, so later lines of a marked one are not searched.
  if (!r || filter_.text.empty() || textSeen_.count(r->id)) return;
  const std::string& bytes = e.line->bytes;
  // An entry's first line is searched from textAt on, so what stands before it cannot match; other
  // lines are searched whole.
  if (filter_.TextMatches(e.head ? bytes.substr(e.textAt) : bytes)) textSeen_.insert(r->id);
}

void LogSummary::OnClosed(const std::shared_ptr<LogRequest>& r) {
  // erase() both answers the question and drops the mark, even if the request is rejected below.
  const bool text = filter_.text.empty() || textSeen_.erase(r->id) > 0;
  // No more lines are awaited at this point, so anything short of a clear yes leaves the request
  // out.
  if (!text || filter_.RequestMatches(r.get(), tracker_) != LogFilter::Decision::kYes ||
      !filter_.TimeMatches(r->start, r->dated))
    return;
  // Negative numbers all share the group -1.
  Function& f = functions_[r->frontFuncNo < 0 ? -1 : r->frontFuncNo];
  ++f.requests;
  switch (r->outcome) {
    case LogRequest::Outcome::kAnswered:
      ++f.answered;
      break;
    case LogRequest::Outcome::kNone:
      ++f.unknown;
      break;
    case LogRequest::Outcome::kError:
    case LogRequest::Outcome::kRaised: {
      ++f.errors;
      ErrorKey k;
      k.raised = r->outcome == LogRequest::Outcome::kRaised;
      // Fields that do not apply are set to zero so that leftover values cannot split one error
      // into several rows.
      k.errorNo = k.raised ? 0 : r->errorNo;
      k.hasCode = !k.raised && r->hasCounterCode;
      k.code = k.hasCode ? r->counterCode : 0;
      k.inferred = r->inferred;
      ++f.byError[k];
      break;
    }
  }
  Slow s;
  // A negative duration counts as 0.
  s.ms = std::max<int64_t>(0, r->Duration());
  s.start = r->start;
  s.dated = r->dated;
  s.where = platform::FileNameOf(r->file->path) + ":" + std::to_string(r->line);
  if (r->path == LogRequest::Path::kAsync) {
    s.where += "  async";
    if (!r->msgIds.empty()) s.where += " MsgID[" + std::to_string(r->msgIds.front()) + "]";
  } else {
    s.where += "  sync";
  }
  auto pos =
      std::find_if(f.slowest.begin(), f.slowest.end(), [&](const Slow& x) { return x.ms < s.ms; });
  // The list runs from slowest to fastest, with ties in order of closing. If two are kept and it
  // holds 400 and 100, then 250 goes in between and 100 drops off, while 50 is not inserted. A
  // limit of 0 keeps the list empty.
  if (static_cast<size_t>(pos - f.slowest.begin()) < slowest_) {
    f.slowest.insert(pos, s);
    if (f.slowest.size() > slowest_) f.slowest.pop_back();
  }
  // Requests need not close in the order they began, so both ends are compared each time; the
  // first one counted sets both.
  if (count_ == 0 || r->start < first_) first_ = r->start;
  if (count_ == 0 || r->start > last_) last_ = r->start;
  dated_ = dated_ || r->dated;
  ++count_;
}

void LogSummary::Print(std::ostream& out) const {
  if (count_ == 0) {
    out << "no requests"
        << (filter_.SelectsRequests() || filter_.from.set || filter_.to.set || !filter_.text.empty()
                ? " that match"
                : "")
        << " in the log\n";
    return;
  }
  out << Plural(count_, "request", "requests") << ", the first begun " << MomentText(first_, dated_)
      << ", the last " << MomentText(last_, dated_) << "\n";
  auto print = [&](int32_t number, const Function& f) {
    out << "\n";
    if (number < 0)
      out << "front function not in the log (asynchronous submissions that ended before sending)";
    else
      out << "front function " << number;
    out << ": " << Plural(f.requests, "request", "requests") << ", " << f.answered << " answered";
    if (f.errors) out << ", " << Plural(f.errors, "error", "errors");
    if (f.unknown) out << ", " << f.unknown << " without an outcome in the log";
    out << "\n";
    for (const auto& [key, n] : f.byError) out << "  " << ErrorText(key) << ": " << n << "\n";
    if (!f.slowest.empty()) out << "  slowest:\n";
    for (const Slow& s : f.slowest)
      out << "    " << s.ms << " ms  " << MomentText(s.start, s.dated) << "  " << s.where << "\n";
  };
  // The group without a number is held back and printed last.
  for (const auto& [number, f] : functions_)
    if (number >= 0) print(number, f);
  auto unknown = functions_.find(-1);
  if (unknown != functions_.end()) print(-1, unknown->second);
}

}  // namespace zelk::log_tool
