// The library's log files by name: YYYYMMDD + log name + ".log" for the file being written,
// + "_" + N before ".log" for the parts rotated aside that day (N counts up, so a higher
// part holds later entries). Finds the files of one log in a folder, in the order written.
// Thread-safety: pure functions.
//
//   std::vector<LogFile> files;
//   std::string error = FindLogFiles("frontlogs", "", files);  // "" = the folder's only log
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelk::log_tool {

struct LogFileName {
  int32_t date = 0;  // YYYYMMDD; 0 when the name carries no date
  std::string name;  // the log's name, as the writer was given it (e.g. "i_zelk_asyn_")
  int part = 0;      // rotated part; 0 for the file the writer appends to
};

struct LogFile {
  std::string path;
  LogFileName id;
};

// Reads a file name without folder. False for names that are not a log's.
bool ParseLogFileName(const std::string& fileName, LogFileName& out);

// Before another when written earlier: by date, then rotated parts by number, the file being
// written last.
bool WrittenBefore(const LogFileName& a, const LogFileName& b);

// The log files of folder, all logs, in no particular order; false when the folder cannot be
// read.
bool ListLogFiles(const std::string& folder, std::vector<LogFile>& out);

// The files of log `name` in folder, in the order written. An empty name picks the folder's
// only log (or its only library log, whose names end in "_"). "" on success, else why not.
std::string FindLogFiles(const std::string& folder, std::string& name, std::vector<LogFile>& out);

// "2024-01-31" for 20240131.
std::string DateText(int32_t date);

}  // namespace zelk::log_tool
