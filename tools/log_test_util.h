// For the log reader's tests: log text as the writer writes it, and requests read from it.
// Thread-safety: test helpers, one thread.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tools/log_entries.h"
#include "tools/log_reader.h"
#include "tools/log_requests.h"

namespace zelk::log_tool::test {

// Each line followed by CR LF.
inline std::string LogText(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Collects what a reader passes on.
struct CollectingSink : LineSink {
  std::vector<std::string> lines;
  std::vector<std::string> problems;
  std::vector<std::string> notes;
  void Line(const LogLine& line) override { lines.push_back(line.bytes); }
  void Problem(const std::string& text) override { problems.push_back(text); }
  void Note(const std::string& text) override { notes.push_back(text); }
};

// The requests of log lines (stamped lines of one file of the given name), in the order they
// end, and the request of each line.
struct Tracked {
  std::vector<std::shared_ptr<LogRequest>> requests;
  std::vector<std::shared_ptr<LogRequest>> ofLine;
  RequestTracker tracker;
};

inline void Track(const std::vector<std::string>& lines, Tracked& out,
                  const std::string& fileName = "20240131i_zelk_asyn_.log") {
  std::shared_ptr<const LogSource> source = MakeSource(fileName);
  EntryClock clock;
  int64_t number = 0;
  for (const std::string& text : lines) {
    LogLine line;
    line.bytes = text;
    line.source = source;
    line.number = ++number;
    out.ofLine.push_back(out.tracker.Place(clock.Place(line)));
    for (auto& r : out.tracker.TakeClosed()) out.requests.push_back(r);
  }
  out.tracker.CloseAll();
  for (auto& r : out.tracker.TakeClosed()) out.requests.push_back(r);
}

}  // namespace zelk::log_tool::test
