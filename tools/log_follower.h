// Follows one log of the library as it grows, like tail -f: through the writer's size
// rotation (the file is renamed aside to "_N" and begun anew) and the daily change (a new
// day's file), so that every line is passed on once, in the order written, and a partly
// written last line only once it is whole. Files are opened for each look only, so the
// writer can always rename them.
// Thread-safety: one follower per thread.
//
//   LogFollower f = LogFollower::ForFolder("frontlogs", "i_zelk_asyn_", 65536);
//   for (;;) { f.Poll(sink); Sleep(500); }
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/log_files.h"
#include "tools/log_reader.h"

namespace zelk::log_tool {

class LogFollower {
 public:
  // The newest file of log `name` in folder and what follows it; an empty name takes the
  // first log that shows up in the folder.
  static LogFollower ForFolder(const std::string& folder, const std::string& name, size_t maxLine);
  // One file; when its name is a log file's, what follows it in its folder as well.
  static LogFollower ForFile(const std::string& path, size_t maxLine);

  // One look at the files: passes on every whole line written since the last look.
  void Poll(LineSink& sink);

 private:
  LogFollower(std::string folder, std::string name, size_t maxLine);

  bool List(std::vector<LogFile>& files);
  void StartAt(int32_t date, const std::vector<LogFile>& files, int partGiven);
  std::vector<LogFile> NewParts(const std::vector<LogFile>& files) const;
  void ReadParts(const std::vector<LogFile>& files, LineSink& sink);
  void ReadCurrent(bool final, LineSink& sink);
  std::string MainPath(int32_t date) const;

  std::string folder_;  // ends with the path separator; empty when following one plain file
  std::string name_;
  size_t maxLine_;
  bool started_ = false;
  int32_t date_ = 0;
  std::set<int> partsSeen_;  // rotated parts of date_ already read or older than the start
  std::unique_ptr<LogFileReader> current_;
  bool reportedGone_ = false;
  static constexpr int kUnreadableLooks = 3;  // in a row, before it is reported
  int unreadable_ = 0;
};

}  // namespace zelk::log_tool
