// What of the log to show: a time range, front function numbers, an account, a text. Time
// and text select entries; function and account select requests (an entry that belongs to
// no request is then not shown). Texts are GBK, as in the log.
// Thread-safety: immutable after set-up.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "tools/log_requests.h"

namespace zelk::log_tool {

struct LogFilter {
  // A bound without a date is a time of day, applied to every day.
  struct Bound {
    bool set = false;
    int32_t date = 0;
    int32_t ms = 0;  // from: the first moment in range; to: the last one
  };
  Bound from, to;
  std::set<int32_t> functions;
  std::string account;
  std::string text;

  enum class Decision { kYes, kNo, kOpen };

  bool SelectsRequests() const { return !functions.empty() || !account.empty(); }
  bool TimeMatches(int64_t timeline, bool dated) const;
  // The text occurs in the line, starting at a character boundary.
  bool TextMatches(const std::string& gbk) const;
  // kOpen: the request has not yet shown whether it matches.
  Decision RequestMatches(const LogRequest* r, const RequestTracker& tracker) const;
};

}  // namespace zelk::log_tool
