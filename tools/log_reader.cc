/*
 * Reads log files in chunks, splits them into lines and passes these to a LineSink. LogFileReader
 * remembers the offset behind the last line it dealt with and the file's first bytes, so that a
 * later Read continues there or notices another file. Read finds the line ends and applies the
 * length limit; Emit numbers the lines, checks the first one and handles zero bytes. ReadLogFiles
 * runs one reader per file and opens the live files before reading starts.
 */
#include "tools/log_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/shared_reading.h"
#include "tools/log_time.h"

namespace zelk::log_tool {

namespace {

// This many first bytes at most are kept to recognise a file.
constexpr size_t kHeadSize = 64;
constexpr size_t kChunk = 64 * 1024;

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

}  // namespace

std::shared_ptr<const LogSource> MakeSource(const std::string& path) {
  auto s = std::make_shared<LogSource>();
  s->path = path;
  s->named = ParseLogFileName(platform::FileNameOf(path), s->id);
  // Whatever the failed parse left in id is discarded.
  if (!s->named) s->id = LogFileName{};
  return s;
}

LogFileReader::LogFileReader(std::shared_ptr<const LogSource> source, size_t maxLine)
    : source_(std::move(source)), maxLine_(maxLine) {}

LogFileReader::Status LogFileReader::Read(bool final, LineSink& sink, const OpenedHook& opened) {
  if (notLog_) return Status::kNotLog;
  // A handle from OpenNow is used up by this one Read; later calls open the path again. It is
  // released rather than moved because the two pointers have different closer types.
  File f(opened_ ? opened_.release() : platform::OpenReadShared(source_->path));
  // A writer that renames the file aside and begins it anew can be caught in between.
  if (!f && platform::FileExists(source_->path)) f.reset(platform::OpenReadShared(source_->path));
  if (!f) return platform::FileExists(source_->path) ? Status::kUnreadable : Status::kMissing;
  const int64_t size = platform::OpenFileSize(f.get());
  if (size < 0) return Status::kUnreadable;

  std::string head(static_cast<size_t>(std::min<int64_t>(size, kHeadSize)), '\0');
  head.resize(std::fread(&head[0], 1, head.size(), f.get()));
  // The remembered head must be a prefix of the present one, not equal to it: a file first seen
  // with 20 bytes has a 20-byte head_, which later grows to 64.
  if (size < offset_ || head.size() < head_.size() || head.compare(0, head_.size(), head_) != 0)
    return Status::kReplaced;
  head_ = head;
  if (opened) opened(head_);
  if (size == offset_) return Status::kRead;
  if (!platform::SeekFile(f.get(), offset_)) return Status::kUnreadable;

  std::string line;
  std::vector<char> chunk(kChunk);
  int64_t pos = offset_;
  partial_ = 0;
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), f.get());
    if (n == 0) break;
    const char* p = chunk.data();
    const char* end = p + n;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* stop = nl ? nl : end;
      if (!skipping_) line.append(p, static_cast<size_t>(stop - p));
      // pos counts the line end as well, so it points at the next line's first byte.
      pos += stop - p + (nl ? 1 : 0);
      p = nl ? nl + 1 : end;
      if (skipping_) {
        if (nl) skipping_ = false;
        // While skipping, the offset moves on even without a line end, so the next Read does not
        // go over the same bytes again.
        offset_ = pos;
        continue;
      }
      if (nl) {
        // The CR goes before the length check and does not count towards maxLine_.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > maxLine_) {
          sink.Problem(source_->path + ":" + std::to_string(lineNo_ + 1) + ": line of " +
                       std::to_string(line.size()) + " bytes cut to " + std::to_string(maxLine_) +
                       " (--max-line)");
          line.resize(maxLine_);
        }
        Emit(line, sink);
        line.clear();
        // The offset moves only behind lines that are dealt with. An unfinished line stays beyond
        // it and is read again from its beginning next time.
        offset_ = pos;
        if (notLog_) return Status::kNotLog;
      } else if (line.size() > maxLine_) {
        // Too long to wait for its end: what fits is passed on, the rest skipped.
        sink.Problem(source_->path + ":" + std::to_string(lineNo_ + 1) + ": line longer than " +
                     std::to_string(maxLine_) + " bytes cut (--max-line)");
        line.resize(maxLine_);
        Emit(line, sink);
        line.clear();
        // The rest of the cut line is neither passed on nor numbered, so the next line gets the
        // following number.
        skipping_ = true;
        offset_ = pos;
        if (notLog_) return Status::kNotLog;
      }
    }
  }
  if (!line.empty()) {
    // With final there will be no line end to wait for, so what remains is a line.
    if (final) {
      if (line.back() == '\r') line.pop_back();
      Emit(line, sink);
      offset_ = pos;
    } else {
      partial_ = line.size();
    }
  }
  return notLog_ ? Status::kNotLog : Status::kRead;
}

// If this fails, opened_ stays empty and Read tries the path itself.
void LogFileReader::OpenNow() { opened_.reset(platform::OpenReadShared(source_->path)); }

void LogFileReader::Emit(std::string& line, LineSink& sink) {
  // Left-out lines are counted too, which keeps the numbers equal to positions in the file.
  ++lineNo_;
  // Only the first line needs a time stamp; later ones without it are continuation lines. The
  // check comes before the one for zero bytes, so a binary file is refused, not reported as
  // damaged.
  if (lineNo_ == 1 && StampTime(line) < 0) {
    sink.Problem(source_->path +
                 ": not a log of the library (its first line does not begin with "
                 "hh:mm:ss.zzz-->)");
    notLog_ = true;
    return;
  }
  if (std::memchr(line.data(), '\0', line.size())) {
    // A crash can leave zero bytes where lines were; the writer may go on right after them.
    const std::string after = line.substr(line.find_last_of('\0') + 1);
    const bool entry = StampTime(after) >= 0;
    sink.Problem(source_->path + ":" + std::to_string(lineNo_) + ": damaged line (zero bytes), " +
                 (entry ? "read from the entry after them" : "left out"));
    if (!entry) return;
    line = after;
  }
  LogLine l;
  l.bytes = std::move(line);
  l.source = source_;
  l.number = lineNo_;
  sink.Line(l);
  // Hands the buffer back so that Read can fill it again without a new allocation.
  line = std::move(l.bytes);
}

bool FileBeginsWith(const std::string& path, const std::string& head) {
  if (head.empty()) return false;
  File f(platform::OpenReadShared(path));
  if (!f) return false;
  std::string start(head.size(), '\0');
  // A file shorter than head gives a shorter start and so compares unequal.
  start.resize(std::fread(&start[0], 1, start.size(), f.get()));
  return start == head;
}

std::string OpenFailure(const std::string& path, LogFileReader::Status status) {
  switch (status) {
    case LogFileReader::Status::kMissing:
      return "cannot open " + path + ": no such file";
    case LogFileReader::Status::kUnreadable:
      return platform::DirExists(path) ? path + " is a folder, not a file" : "cannot read " + path;
    // The remaining states are not failures to open, so there is no text for them.
    default:
      return "";
  }
}

bool ReadLogFiles(const std::vector<FileToRead>& files, size_t maxLine, LineSink& sink) {
  bool ok = true;
  std::vector<std::unique_ptr<LogFileReader>> readers;
  for (const FileToRead& f : files) {
    readers.push_back(std::make_unique<LogFileReader>(f.source, maxLine));
    // Done for the whole list before the first Read, since reading the older files takes time in
    // which the writer may rename a live one.
    if (f.live) readers.back()->OpenNow();
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const FileToRead& f = files[i];
    LogFileReader& reader = *readers[i];
    const LogFileReader::Status s = reader.Read(!f.live, sink);
    if (s == LogFileReader::Status::kMissing || s == LogFileReader::Status::kUnreadable) {
      sink.Problem(OpenFailure(f.source->path, s));
      ok = false;
    } else if (s == LogFileReader::Status::kNotLog) {
      // Nothing is reported here because Emit has already told the sink.
      ok = false;
    } else if (reader.HasPartialLine()) {
      sink.Note(f.source->path + ": its last line is still being written; left out");
    }
  }
  return ok;
}

}  // namespace zelk::log_tool
