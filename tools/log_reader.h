// Reads log files line by line while the library may still be writing them: a line counts
// once its line end is there, so a partly written last line waits; a file is checked to be
// a log of the library, damaged and overlong lines are reported, memory stays bounded.
// Thread-safety: one reader per thread; LogLine values may be passed between threads.
//
//   LogFileReader reader(source, 65536);
//   reader.Read(/*final=*/false, sink);   // again later for what was added meanwhile
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/log_files.h"

namespace zelk::log_tool {

struct LogSource {
  std::string path;
  LogFileName id;      // date 0 when the file's name is not a log file's
  bool named = false;  // id read from the file's name
};

// One whole line, without its line end (CR LF, or a bare LF).
struct LogLine {
  std::string bytes;  // GBK
  std::shared_ptr<const LogSource> source;
  int64_t number = 0;  // 1-based within the file
};

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Line(const LogLine& line) = 0;
  // Something wrong with the input ("path:line: what"); the run ends with a failure.
  virtual void Problem(const std::string& text) = 0;
  // Worth knowing, not wrong.
  virtual void Note(const std::string& text) = 0;
};

std::shared_ptr<const LogSource> MakeSource(const std::string& path);

class LogFileReader {
 public:
  enum class Status { kRead, kMissing, kUnreadable, kReplaced, kNotLog };

  LogFileReader(std::shared_ptr<const LogSource> source, size_t maxLine);

  // Called with the file's first bytes once it is open and known to be the one read so far,
  // before its new lines are read.
  using OpenedHook = std::function<void(const std::string& head)>;

  // Passes on the lines added since the last call. A last line without its line end waits
  // for it unless final says that nothing more will be written to the file. kReplaced: the
  // file now is another one (shorter, or it begins differently); nothing was read. The
  // lines are read through the handle opened first, also when the file is renamed meanwhile.
  Status Read(bool final, LineSink& sink, const OpenedHook& opened = {});
  // Opens the file now for the next Read, which then reads this file even when the writer
  // renames it aside meanwhile.
  void OpenNow();
  // The same file under another name (the writer renamed it aside); reading goes on there.
  void MoveTo(std::shared_ptr<const LogSource> source) { source_ = std::move(source); }

  bool HasPartialLine() const { return partial_ > 0; }
  bool Started() const { return offset_ > 0 || !head_.empty(); }
  const std::string& Head() const { return head_; }
  const std::shared_ptr<const LogSource>& Source() const { return source_; }

 private:
  void Emit(std::string& line, LineSink& sink);

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::shared_ptr<const LogSource> source_;
  size_t maxLine_;
  std::unique_ptr<std::FILE, FileCloser> opened_;
  std::string head_;       // the file's first bytes, to know it again
  int64_t offset_ = 0;     // where the next line begins (or where skipping went on)
  int64_t lineNo_ = 0;     // lines passed on or left out so far
  bool skipping_ = false;  // inside a line cut at maxLine_, until its line end
  bool notLog_ = false;
  size_t partial_ = 0;
};

// Reads files in the order given, each to its end. Files marked live may still be written:
// they are opened before the others are read, so that what they hold then is read even when
// the writer renames them aside meanwhile; their partly written last line is left out with a
// note.
struct FileToRead {
  std::shared_ptr<const LogSource> source;
  bool live = false;
};
// False when a file could not be read at all (reported to the sink).
bool ReadLogFiles(const std::vector<FileToRead>& files, size_t maxLine, LineSink& sink);

// Whether the file at path begins with head (an empty head: never).
bool FileBeginsWith(const std::string& path, const std::string& head);

// "cannot open PATH: no such file" and the like.
std::string OpenFailure(const std::string& path, LogFileReader::Status status);

}  // namespace zelk::log_tool
