// Entries of the library's log: a line with the "hh:mm:ss.zzz-->" stamp starts one, lines
// without a stamp continue its text. Gives every line its entry's moment; the date is the
// file's, except that an entry queued just before midnight and written just after sits at
// the head of the new day's file with its own, late stamp: that one belongs to the day before.
// Thread-safety: one EntryClock per stream of lines.
#pragma once

#include <cstdint>
#include <string>

#include "tools/log_reader.h"

namespace zelk::log_tool {

struct EntryLine {
  const LogLine* line = nullptr;
  bool head = false;  // the entry's first line
  int32_t date = 0;   // YYYYMMDD of the entry; 0 when its file's name gives none
  int64_t time = 0;   // on the timeline of log_time.h
  size_t textAt = 0;  // where the entry's text starts in the line (after the stamp)
};

class EntryClock {
 public:
  EntryLine Place(const LogLine& line);

 private:
  bool fileHead_ = true;  // no entry stamped before 23:59 seen yet in this file
  int32_t date_ = 0;
  int64_t time_ = 0;
};

}  // namespace zelk::log_tool
