/*
 * Dates log lines one by one, giving unstamped lines the moment of the last stamped one.
 */
#include "tools/log_entries.h"

#include "tools/log_time.h"

namespace zelk::log_tool {

namespace {
constexpr int32_t kLastMinute = (23 * 60 + 59) * 60000;
}

EntryLine EntryClock::Place(const LogLine& line) {
  EntryLine e;
  e.line = &line;
  if (line.number == 1) fileHead_ = true;
  const int32_t ms = StampTime(line.bytes);
  if (ms >= 0) {
    int32_t date = line.source->id.date;
    if (ms < kLastMinute)
      fileHead_ = false;
    else if (fileHead_ && date)
      date = PreviousDate(date);
    date_ = date;
    time_ = Timeline(date, ms);
    e.head = true;
    e.textAt = kStampSize;
  }
  e.date = date_;
  e.time = time_;
  return e;
}

}  // namespace zelk::log_tool
