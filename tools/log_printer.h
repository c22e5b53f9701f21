// Prints the selected lines of the log in UTF-8, accounts masked, control characters shown
// as \xHH (a log line is outside input and must not drive the terminal). Lines of a request
// that has not yet shown whether it is selected wait until it does. With several files, a
// "==> file <==" line tells where the following lines come from.
// Thread-safety: one printer per stream of lines.
//
//   LogPrinter p(filter, tracker, std::cout, /*headers=*/true);
//   p.Hold(10);          // of what is there already, only the last 10 lines
//   ... p.OnLine(entry, request) ...
//   p.Release();         // from here on every line as it comes
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/log_entries.h"
#include "tools/log_filter.h"
#include "tools/log_requests.h"

namespace zelk::log_tool {

class LogPrinter {
 public:
  LogPrinter(const LogFilter& filter, const RequestTracker& tracker, std::ostream& out,
             bool headers);

  void Hold(size_t lines);
  void Release();
  void OnLine(const EntryLine& e, const std::shared_ptr<LogRequest>& r);
  void OnClosed(const std::shared_ptr<LogRequest>& r);
  void Flush();
  // Lines left out because too many waited for their request to show itself.
  int64_t Dropped() const { return dropped_; }

 private:
  struct Held {
    std::shared_ptr<const LogSource> source;
    std::string gbk;  // masked
  };
  void Decide(const LogRequest& r, LogFilter::Decision d);
  void Emit(Held line);
  void Write(const Held& line);

  const LogFilter& filter_;
  const RequestTracker& tracker_;
  std::ostream& out_;
  bool headers_;
  bool holding_ = false;
  size_t holdLines_ = 0;
  std::deque<Held> held_;
  std::unordered_map<uint64_t, std::vector<Held>> waiting_;
  size_t waitingBytes_ = 0;
  int64_t dropped_ = 0;
  bool headText_ = true;  // the text filter's verdict on the current entry's first line
  std::shared_ptr<const LogSource> lastSource_;
  std::string pending_;  // GBK text not yet converted and written
};

// A GBK line as shown: accounts masked, control characters as \xHH.
std::string ShownLine(const std::string& gbk);

}  // namespace zelk::log_tool
