// The summary of a log: per front function the requests, how many were answered, the
// errors by error number (with the counter's own code where it gave one) and the slowest
// requests, with where each begins in the log.
// Thread-safety: one summary per stream of lines.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tools/log_entries.h"
#include "tools/log_filter.h"
#include "tools/log_requests.h"

namespace zelk::log_tool {

class LogSummary {
 public:
  LogSummary(const LogFilter& filter, const RequestTracker& tracker, size_t slowest);

  void OnLine(const EntryLine& e, const std::shared_ptr<LogRequest>& r);
  void OnClosed(const std::shared_ptr<LogRequest>& r);
  // UTF-8.
  void Print(std::ostream& out) const;

  struct ErrorKey {
    bool raised = false;
    int32_t errorNo = 0;
    bool hasCode = false;
    int32_t code = 0;
    bool inferred = false;
    bool operator<(const ErrorKey& o) const;
  };
  struct Slow {
    int64_t ms = 0;
    int64_t start = 0;
    bool dated = false;
    std::string where;
  };
  struct Function {
    int64_t requests = 0;
    int64_t answered = 0;
    int64_t errors = 0;
    int64_t unknown = 0;  // no outcome in the log
    std::map<ErrorKey, int64_t> byError;
    std::vector<Slow> slowest;  // longest first
  };
  // By front function number; -1 for requests whose number the log does not give.
  const std::map<int32_t, Function>& Functions() const { return functions_; }

 private:
  const LogFilter& filter_;
  const RequestTracker& tracker_;
  size_t slowest_;
  std::set<uint64_t> textSeen_;
  std::map<int32_t, Function> functions_;
  int64_t first_ = 0, last_ = 0;
  bool dated_ = false;
  int64_t count_ = 0;
};

}  // namespace zelk::log_tool
