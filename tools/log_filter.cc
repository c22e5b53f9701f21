/*
 * Tests entries by time and text, and requests by function number and account. A criterion that is
 * not set lets everything through. The request check asks the caller's tracker about the account
 * and can stay undecided until the request is closed.
 */
#include "tools/log_filter.h"

#include "tools/log_time.h"

namespace zelk::log_tool {

namespace {

size_t CharLength(const std::string& s, size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x81 || lead == 0xFF || i + 1 >= s.size()) return 1;
  const auto trail = static_cast<unsigned char>(s[i + 1]);
  return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

int32_t TimeOfDay(int64_t timeline) {
  // The remainder of a negative timeline is negative: -1 becomes the last millisecond of a day.
  const int64_t ms = timeline % kDayMs;
  return static_cast<int32_t>(ms < 0 ? ms + kDayMs : ms);
}

}  // namespace

bool LogFilter::TimeMatches(int64_t timeline, bool dated) const {
  const int32_t tod = TimeOfDay(timeline);
  auto after = [&](const Bound& b) {
    return b.date && dated ? timeline >= Timeline(b.date, b.ms) : tod >= b.ms;
  };
  auto before = [&](const Bound& b) {
    return b.date && dated ? timeline <= Timeline(b.date, b.ms) : tod <= b.ms;
  };
  // From 22:00 to 02:00, 23:00 passes the first test and 01:00 the second.
  if (from.set && to.set && !from.date && !to.date && from.ms > to.ms)
    return after(from) || before(to);  // a range of times of day across midnight
  return (!from.set || after(from)) && (!to.set || before(to));
}

bool LogFilter::TextMatches(const std::string& gbk) const {
  if (text.empty()) return true;
  // Stepping by whole characters keeps a match from starting at a trail byte, which can equal an
  // ASCII letter.
  for (size_t i = 0; i + text.size() <= gbk.size(); i += CharLength(gbk, i))
    if (gbk.compare(i, text.size(), text) == 0) return true;
  return false;
}

LogFilter::Decision LogFilter::RequestMatches(const LogRequest* r,
                                              const RequestTracker& tracker) const {
  if (!SelectsRequests()) return Decision::kYes;
  if (!r) return Decision::kNo;
  Decision d = Decision::kYes;
  if (!functions.empty()) {
    if (r->frontFuncNo >= 0 && !functions.count(r->frontFuncNo)) return Decision::kNo;
    if (r->frontFuncNo < 0) d = Decision::kOpen;
  }
  // A later line may still name the account, so this is a no only once the request is closed.
  if (!account.empty() && !tracker.HasAccount(*r, account)) d = Decision::kOpen;
  return d == Decision::kOpen && r->closed ? Decision::kNo : d;
}

}  // namespace zelk::log_tool
