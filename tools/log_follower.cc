#include "tools/log_follower.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/platform.h"

namespace zelk::log_tool {

LogFollower::LogFollower(std::string folder, std::string name, size_t maxLine)
    : folder_(std::move(folder)), name_(std::move(name)), maxLine_(maxLine) {}

LogFollower LogFollower::ForFolder(const std::string& folder, const std::string& name,
                                   size_t maxLine) {
  std::string f = folder.empty() ? std::string(".") : folder;
  if (f.back() != platform::kPathSep && f.back() != '/') f += platform::kPathSep;
  LogFollower follower(f, name, maxLine);
  std::vector<LogFile> files;
  if (follower.List(files) && !files.empty()) {
    int32_t newest = 0;
    for (const LogFile& x : files) newest = std::max(newest, x.id.date);
    follower.StartAt(newest, files, 0);
  }
  return follower;
}

LogFollower LogFollower::ForFile(const std::string& path, size_t maxLine) {
  std::shared_ptr<const LogSource> source = MakeSource(path);
  if (!source->named) {
    LogFollower follower("", "", maxLine);
    follower.started_ = true;
    follower.current_ = std::make_unique<LogFileReader>(source, maxLine);
    return follower;
  }
  std::string folder = platform::FolderOf(path);
  if (folder.empty()) folder = std::string(".") + platform::kPathSep;
  LogFollower follower(folder, source->id.name, maxLine);
  std::vector<LogFile> files;
  follower.List(files);
  follower.StartAt(source->id.date, files, source->id.part);
  return follower;
}

bool LogFollower::List(std::vector<LogFile>& files) {
  files.clear();
  if (name_.empty()) {
    std::string name;
    if (!FindLogFiles(folder_, name, files).empty()) {
      files.clear();
      return platform::DirExists(folder_);
    }
    name_ = name;
    return true;
  }
  std::vector<LogFile> all;
  if (!ListLogFiles(folder_, all)) return false;
  for (LogFile& f : all)
    if (f.id.name == name_) files.push_back(std::move(f));
  std::sort(files.begin(), files.end(),
            [](const LogFile& a, const LogFile& b) { return WrittenBefore(a.id, b.id); });
  return true;
}

void LogFollower::StartAt(int32_t date, const std::vector<LogFile>& files, int partGiven) {
  started_ = true;
  date_ = date;
  partsSeen_.clear();
  // Parts written before the starting file are history; later ones are read.
  for (const LogFile& f : files)
    if (f.id.date == date && f.id.part > 0 && (partGiven == 0 || f.id.part < partGiven))
      partsSeen_.insert(f.id.part);
  current_ = std::make_unique<LogFileReader>(MakeSource(MainPath(date)), maxLine_);
}

std::string LogFollower::MainPath(int32_t date) const {
  char day[32];
  std::snprintf(day, sizeof day, "%08d", static_cast<int>(date));
  return folder_ + day + name_ + ".log";
}

namespace {

// A rotated part is read once and whole; opening it can fail for a moment while the writer
// renames the next file.
void ReadPart(LogFileReader& reader, LineSink& sink) {
  LogFileReader::Status s = LogFileReader::Status::kRead;
  for (int tries = 0; tries < 5; ++tries) {
    s = reader.Read(true, sink);
    if (s != LogFileReader::Status::kUnreadable && s != LogFileReader::Status::kMissing) return;
    platform::SleepMs(10);
  }
  sink.Problem(OpenFailure(reader.Source()->path, s) + "; its lines are left out");
}

}  // namespace

std::vector<LogFile> LogFollower::NewParts(const std::vector<LogFile>& files) const {
  std::vector<LogFile> parts;
  for (const LogFile& f : files)
    if (f.id.date == date_ && f.id.part > 0 && !partsSeen_.count(f.id.part)) parts.push_back(f);
  std::sort(parts.begin(), parts.end(),
            [](const LogFile& a, const LogFile& b) { return a.id.part < b.id.part; });
  return parts;
}

void LogFollower::ReadParts(const std::vector<LogFile>& files, LineSink& sink) {
  bool moved = false;
  for (const LogFile& f : NewParts(files)) {
    partsSeen_.insert(f.id.part);
    std::shared_ptr<const LogSource> part = MakeSource(f.path);
    // Normally the file being read, renamed aside: it goes on where it was, and the parts
    // after it follow.
    if (!moved && current_->Started() && FileBeginsWith(f.path, current_->Head())) {
      current_->MoveTo(part);
      ReadPart(*current_, sink);
      moved = true;
    } else {
      LogFileReader reader(part, maxLine_);
      ReadPart(reader, sink);
    }
  }
  if (moved) current_ = std::make_unique<LogFileReader>(MakeSource(MainPath(date_)), maxLine_);
}

void LogFollower::ReadCurrent(bool final, LineSink& sink) {
  // Parts that show up once the file is open hold older lines than it, unless one is the
  // open file itself, renamed since: the parts after that one wait for the next look.
  std::shared_ptr<const LogSource> renamed;
  auto opened = [&](const std::string& head) {
    if (folder_.empty()) return;
    std::vector<LogFile> now;
    List(now);
    for (const LogFile& f : NewParts(now)) {
      partsSeen_.insert(f.id.part);
      if (FileBeginsWith(f.path, head)) {
        renamed = MakeSource(f.path);
        break;
      }
      LogFileReader reader(MakeSource(f.path), maxLine_);
      ReadPart(reader, sink);
    }
  };
  LogFileReader::Status s = current_->Read(final, sink, opened);
  if (s == LogFileReader::Status::kReplaced && !folder_.empty()) {
    // Renamed aside after the folder was listed: the part holds the rest of it.
    std::vector<LogFile> again;
    List(again);
    const size_t seen = partsSeen_.size();
    ReadParts(again, sink);
    if (partsSeen_.size() != seen) s = current_->Read(final, sink, opened);
  }
  if (s == LogFileReader::Status::kReplaced) {
    sink.Note(current_->Source()->path +
              " began anew (shortened or replaced); reading it from its start");
    current_ = std::make_unique<LogFileReader>(current_->Source(), maxLine_);
    s = current_->Read(final, sink, opened);
  }
  if (renamed) {
    current_->MoveTo(renamed);
    ReadPart(*current_, sink);
    current_ = std::make_unique<LogFileReader>(MakeSource(MainPath(date_)), maxLine_);
  }
  // The file being written can be unreadable for a moment while it is renamed aside;
  // nothing is lost, the next look reads on.
  unreadable_ = s == LogFileReader::Status::kUnreadable ? unreadable_ + 1 : 0;
  if (s == LogFileReader::Status::kMissing && folder_.empty() && !reportedGone_) {
    sink.Note(current_->Source()->path + " is gone; waiting for it");
    reportedGone_ = true;
  } else if (unreadable_ == kUnreadableLooks && !reportedGone_) {
    sink.Problem(OpenFailure(current_->Source()->path, s));
    reportedGone_ = true;
  } else if (s == LogFileReader::Status::kRead) {
    reportedGone_ = false;
  }
}

void LogFollower::Poll(LineSink& sink) {
  if (folder_.empty()) {
    ReadCurrent(false, sink);
    return;
  }
  std::vector<LogFile> files;
  if (!List(files)) {
    if (!reportedGone_) sink.Problem("cannot read the folder " + folder_);
    reportedGone_ = true;
    return;
  }
  if (!started_) {
    if (files.empty()) return;
    int32_t newest = 0;
    for (const LogFile& x : files) newest = std::max(newest, x.id.date);
    StartAt(newest, files, 0);
    partsSeen_.clear();  // all of it is new
  }
  for (;;) {
    int32_t next = 0;  // the first later day the writer has gone on to
    for (const LogFile& f : files)
      if (f.id.date > date_ && (next == 0 || f.id.date < next)) next = f.id.date;
    ReadParts(files, sink);
    ReadCurrent(next != 0, sink);
    if (next == 0) return;
    date_ = next;
    partsSeen_.clear();
    current_ = std::make_unique<LogFileReader>(MakeSource(MainPath(date_)), maxLine_);
  }
}

}  // namespace zelk::log_tool
