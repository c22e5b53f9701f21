#include "log/kw_write_log.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/date_time.h"
#include "common/error.h"
#include "common/ini_file.h"
#include "common/inter_public.h"
#include "common/order_list.h"
#include "log/log_queue.h"
#include "platform/mutex.h"
#include "platform/platform.h"
#include "platform/thread.h"

namespace zelk {

namespace {

constexpr size_t kQueueLimit = 100000;
constexpr size_t kSubDirMax = 35;
constexpr int kMaxTries = 20;
constexpr uint32_t kRetryPauseMs = 10;
constexpr uint32_t kIdleMs = 100;
constexpr uint32_t kCheckEveryMs = 60000;
// An outage is told to the operator at its start, but at most once in this time.
constexpr uint32_t kTellEveryMs = 60000;
const char kErrorSubDir[] = "WriteLogError";
// Stop gives up on a thread that shows no progress for this long: a hung disk, or a thread
// the process killed at exit. One that was idle answers a wake at once.
constexpr uint32_t kStallMs = 500;
constexpr uint32_t kIdleStallMs = 50;
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a date-time
// An entry's time that is its key's, the clock's reading when it was queued.
constexpr double kTimeOfKey = std::numeric_limits<double>::quiet_NaN();

}  // namespace

uint64_t TKwWriteLog::ClockNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

namespace {

// The local date-time of a reading of TKwWriteLog::ClockNs. The offset to local time is taken
// from the platform once a minute (zones move by whole minutes, at minute boundaries).
// Truncated to milliseconds like the platform's.
double LocalDateTime(uint64_t ns) {
  static std::atomic<uint64_t> cache{0};  // minute since 1970 << 32 | offset in minutes
  const int64_t ms = static_cast<int64_t>(ns / 1000000);
  const uint32_t minute = static_cast<uint32_t>(ms / 60000);
  uint64_t c = cache.load(std::memory_order_relaxed);
  int32_t offset;
  if (static_cast<uint32_t>(c >> 32) == minute) {
    offset = static_cast<int32_t>(static_cast<uint32_t>(c));
  } else {
    const double utc = kUnixEpochDays + static_cast<double>(ms) / 86400000.0;
    offset = static_cast<int32_t>(std::lround((platform::NowDateTime() - utc) * 1440.0));
    cache.store(static_cast<uint64_t>(minute) << 32 | static_cast<uint32_t>(offset),
                std::memory_order_relaxed);
  }
  return kUnixEpochDays + static_cast<double>(ms + int64_t{offset} * 60000) / 86400000.0;
}

void TwoDigits(char* out, int v) {
  out[0] = static_cast<char>('0' + v / 10 % 10);
  out[1] = static_cast<char>('0' + v % 10);
}

// "YYYYMMDD"
std::string DateText(double dt) {
  DateTimeParts p = DecodeDateTime(dt);
  char buf[8];
  TwoDigits(buf, p.Year / 100);
  TwoDigits(buf + 2, p.Year % 100);
  TwoDigits(buf + 4, p.Month);
  TwoDigits(buf + 6, p.Day);
  return std::string(buf, sizeof buf);
}

// Formats "hh:mm:ss.zzz", decoding a date-time only when the second changes.
class TimeText {
 public:
  void Append(std::string& out, double dt) {
    // Whole milliseconds, rounded, as DecodeDateTime counts them.
    const double msTotal = std::floor(dt * 86400000.0 + 0.5);
    const int64_t second = static_cast<int64_t>(std::floor(msTotal / 1000.0));
    if (second != second_) {
      DateTimeParts p = DecodeDateTime(dt);
      TwoDigits(head_, p.Hour);
      head_[2] = ':';
      TwoDigits(head_ + 3, p.Minute);
      head_[5] = ':';
      TwoDigits(head_ + 6, p.Second);
      head_[8] = '.';
      second_ = second;
    }
    const int ms = static_cast<int>(msTotal - static_cast<double>(second) * 1000.0);
    char tail[3] = {static_cast<char>('0' + ms / 100), 0, 0};
    TwoDigits(tail + 1, ms % 100);
    out.append(head_, sizeof head_);
    out.append(tail, sizeof tail);
  }

 private:
  int64_t second_ = INT64_MIN;
  char head_[9] = {};
};

std::string RotatedName(const std::string& path, int n) {
  // Every log path ends in ".log".
  return path.substr(0, path.size() - 4) + "_" + std::to_string(n) + ".log";
}

std::string ErrorText(const std::string& what, const std::string& path) {
  return what + " " + path + " (" + std::to_string(platform::LastErrorNumber()) + ")";
}

// Whether losing the entry is told: the writer's own failure reports are not counted.
bool Counted(std::string_view subDir) { return subDir != kErrorSubDir; }

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

}  // namespace

double TKwWriteLog::StampNow() { return LocalDateTime(ClockNs()); }

class TKwWriteLog::TWriteLogThread {
 public:
  TWriteLogThread(const std::string& name, const std::string& root, double maxFileSizeMB,
                  WriteLogOptions options);

  // Queues one entry into the lane held; key is ClockNs() read just before the lane was
  // taken, time the entry's own or none for the key's.
  void Add(std::string_view msg, std::string_view subDir, int level, std::optional<double> time,
           uint64_t key, const TLogLaneHold& hold);
  void Add(std::string_view msg, std::string_view subDir, int level,
           std::optional<double> time = std::nullopt) {
    const uint64_t key = ClockNs();
    TLogLaneHold hold;
    Add(msg, subDir, level, time, key, hold);
  }
  // True when the thread finished and everything is closed; false when it was left behind.
  bool Stop() EXCLUDES(stopLock_, writing_);
  void FlushAtExit() EXCLUDES(writing_);
  // Entries not begun yet: those queued and those of the batch being written.
  size_t Queued() const { return Queue.Count() + unbegun_.load(std::memory_order_relaxed); }
  uint64_t Lost() const { return lostCount_.load(std::memory_order_relaxed); }

  std::string Root;
  std::string Name;
  int LogLevel = 0;
  bool RootIsLogDir = false;
  double MaxFileSizeMB = 0;

 private:
  // Read by every caller; kept off the lines the writing thread keeps changing.
  const bool ownClock_;  // the options give the entries' clock
  alignas(64) std::atomic<bool> stopping_{false};

  static void Body(void* ctx) { static_cast<TWriteLogThread*>(ctx)->Run(); }
  void Run() EXCLUDES(writing_);
  // One batch: everything queued now, taken at once; all of it until the queue stays empty
  // (at process exit, what no lock held by a lost thread keeps back).
  void Drain(bool untilEmpty, bool atExit = false) REQUIRES(writing_);
  void WriteEntry(const TLogEntry& e) REQUIRES(writing_);
  void Failed(TLogEntry e, const std::string& message) REQUIRES(writing_);
  void ReportFailure(const std::string& message);
  TLogFile& FileFor(const std::string& path, const std::string& today) REQUIRES(writing_);
  // A long-running process would otherwise keep one handle per day.
  void CloseEarlierDays(const std::string& today) REQUIRES(writing_, Files);
  void CheckSize(TLogFile& f, uint32_t tick) REQUIRES(writing_);
  void Open(TLogFile& f);
  void FlushAll() REQUIRES(writing_);
  void FlushFile(TLogFile& f) REQUIRES(writing_);
  void LoseBuffered(TLogFile& f, const std::string& message) REQUIRES(writing_);
  void NoteOutage(const std::string& message) REQUIRES(writing_);
  void EndRound() REQUIRES(writing_);
  bool WaitForBody();  // true once the thread's body has ended
  // Only while the thread is not writing.
  void DrainAndClose(bool atExit = false) REQUIRES(writing_);

  WriteLogOptions options_;
  TLogQueue Queue{kQueueLimit};
  TStrOrderList<TLogFile> Files;
  // Held while files are touched; free while the thread waits, so Stop can take over the
  // files of a thread that was killed while idle.
  alignas(64) platform::Mutex writing_ ACQUIRED_BEFORE(Files);
  // The batch being written, the line being composed, and the last file written with the day
  // and sub-folder it was looked up for (forgotten whenever Files changes).
  TLogBatch batch_ GUARDED_BY(writing_);
  std::atomic<size_t> unbegun_{0};  // entries of batch_ not begun yet
  std::string line_ GUARDED_BY(writing_);
  TimeText stamp_ GUARDED_BY(writing_);
  int64_t day_ GUARDED_BY(writing_) = INT64_MIN;
  std::string today_ GUARDED_BY(writing_);
  TLogFile* lastFile_ GUARDED_BY(writing_) = nullptr;
  std::string lastSubDir_ GUARDED_BY(writing_);
  std::atomic<bool> Done{false};
  std::atomic<uint32_t> progress_{0};
  std::atomic<bool> idle_{false};  // waiting for entries, holding no lock of ours
  // An outage begins with the first counted entry that cannot be written: the operator is
  // told at once, outside the log, and the entries lost meanwhile are counted. A round (what
  // was queued, then a flush) that gets counted entries to disk without a failure ends it,
  // with one line giving the count.
  std::atomic<bool> failing_{false};
  std::atomic<uint64_t> lostCount_{0};
  bool roundFailed_ GUARDED_BY(writing_) = false;  // a counted entry failed this round
  bool roundWrote_ GUARDED_BY(writing_) = false;   // counted entries reached the disk
  bool flushFailed_ GUARDED_BY(writing_) = false;
  bool told_ GUARDED_BY(writing_) = false;
  uint32_t toldAt_ GUARDED_BY(writing_) = 0;  // tick
  platform::Mutex stopLock_ ACQUIRED_BEFORE(writing_);
  bool stopped_ GUARDED_BY(stopLock_) = false;
  bool finished_ GUARDED_BY(stopLock_) = false;
  platform::WorkerThread worker_;  // last: stopped before the rest goes away
};

TKwWriteLog::TWriteLogThread::TWriteLogThread(const std::string& name, const std::string& root,
                                              double maxFileSizeMB, WriteLogOptions options)
    : MaxFileSizeMB(maxFileSizeMB),
      ownClock_(static_cast<bool>(options.now)),
      options_(std::move(options)) {
  if (!options_.tickCount) options_.tickCount = &platform::TickCountMs;
  if (!options_.now) options_.now = &TKwWriteLog::StampNow;
  if (!options_.openFile) options_.openFile = &platform::OpenAppendShared;
  if (!options_.report)
    options_.report = [](const std::string& text) { platform::ReportToOperator(text); };
  std::string folder =
      options_.settingsFolder.empty() ? platform::ExeFolder() : options_.settingsFolder;
  if (!folder.empty() && folder.back() != platform::kPathSep) folder += platform::kPathSep;
  LogLevel = IniFile::Load(folder + "KwServerInfo.ini").ReadInteger("WriteLog", "LogLevel", 0);

  Root = Trim(root);
  if (Root.empty()) Root = platform::ExeFolder();
  if (!platform::DirExists(Root)) platform::CreateDirs(Root);
  if (Root.empty() || Root.back() != platform::kPathSep) Root += platform::kPathSep;
  RootIsLogDir = UpperCase(Root).find("FRONTLOGS") != std::string::npos;

  // Either separator would put the main log into a folder of its own.
  for (char c : Trim(name))
    if (c != '\\' && c != '/') Name += c;
  if (Name.empty()) Name = "WriteLog";

  if (!worker_.Start(&TWriteLogThread::Body, this))
    throw Error("WriteLog: cannot start the log thread");
}

void TKwWriteLog::TWriteLogThread::Add(std::string_view msg, std::string_view subDir, int level,
                                       std::optional<double> time, uint64_t key,
                                       const TLogLaneHold& hold) {
  if (level > LogLevel || stopping_.load(std::memory_order_acquire)) return;
  TLogEntry e;
  if (!subDir.empty()) e.SubDir = TrimView(subDir).substr(0, kSubDirMax);
  if (e.SubDir.empty() && !RootIsLogDir) e.SubDir = "FrontLogs";
  // Queued whole: the writing thread cuts it at its first 0x00 byte.
  e.Text = msg;
  e.Level = level;
  // The local date-time of the clock's reading is worked out by the writing thread.
  e.Time = time ? *time : ownClock_ ? options_.now() : kTimeOfKey;
  if (!Queue.Push(e, key, hold) && failing_.load(std::memory_order_relaxed) && Counted(e.SubDir))
    lostCount_.fetch_add(1, std::memory_order_relaxed);
}

void TKwWriteLog::TWriteLogThread::Run() {
  // Nothing may leave the thread: a failing entry is retried, anything else is dropped.
  while (!stopping_.load(std::memory_order_acquire)) {
    bool pause;
    {
      platform::MutexLock g(&writing_);
      try {
        // One round: the entries queued now (those put back for another try wait for the
        // next round), then a flush.
        Drain(false);
        FlushAll();
        EndRound();
      } catch (...) {
      }
      // A failed flush puts a failure report in the queue: pace the next try.
      pause = flushFailed_ || Queue.Count() == 0;
      flushFailed_ = false;
    }
    progress_.fetch_add(1, std::memory_order_relaxed);
    if (!pause) continue;
    idle_.store(true, std::memory_order_relaxed);
    worker_.WaitForWake(kIdleMs);
    idle_.store(false, std::memory_order_relaxed);
  }
  {
    platform::MutexLock g(&writing_);
    try {
      Drain(true);
      FlushAll();
    } catch (...) {
    }
  }
  Done.store(true, std::memory_order_release);
}

void TKwWriteLog::TWriteLogThread::Drain(bool untilEmpty, bool atExit) {
  do {
    const bool taken =
        untilEmpty ? Queue.TakeEverything(batch_, atExit) : Queue.TakeAll(batch_, ClockNs());
    if (!taken) return;
    size_t at = 0, left = batch_.Count();
    unbegun_.store(left, std::memory_order_relaxed);
    for (TLogEntry e; batch_.Next(at, e);) {
      unbegun_.store(--left, std::memory_order_relaxed);
      progress_.store(progress_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      if (std::isnan(e.Time)) e.Time = LocalDateTime(e.Key);
      e.Text = e.Text.substr(0, e.Text.find('\0'));
      try {
        WriteEntry(e);
      } catch (const std::exception& ex) {
        Failed(e, ex.what());
      } catch (...) {
        Failed(e, "unknown error");
      }
    }
  } while (untilEmpty);
}

void TKwWriteLog::TWriteLogThread::Failed(TLogEntry e, const std::string& message) {
  // While stopping nothing is retried, so Stop comes back even when the disk stays broken.
  if (stopping_.load(std::memory_order_acquire)) return;
  const bool counted = Counted(e.SubDir);
  if (counted) NoteOutage(message);
  if (++e.Retries < kMaxTries) {
    {
      const uint64_t key = ClockNs();
      TLogLaneHold hold;
      Queue.PushBack(e, key, hold);
    }
    platform::SleepMs(kRetryPauseMs);
    return;
  }
  if (counted) lostCount_.fetch_add(1, std::memory_order_relaxed);
  ReportFailure(message);
}

void TKwWriteLog::TWriteLogThread::NoteOutage(const std::string& message) {
  roundFailed_ = true;
  if (failing_.exchange(true, std::memory_order_relaxed)) return;
  const uint32_t tick = options_.tickCount();
  if (told_ && static_cast<uint32_t>(tick - toldAt_) <= kTellEveryMs) return;
  told_ = true;
  toldAt_ = tick;
  options_.report("WriteLog失败(" + Root + ")" + Name + ":" + message + ",日志暂不能写入,继续重试");
}

void TKwWriteLog::TWriteLogThread::EndRound() {
  if (failing_.load(std::memory_order_relaxed) && roundWrote_ && !roundFailed_) {
    failing_.store(false, std::memory_order_relaxed);
    const uint64_t lost = lostCount_.exchange(0, std::memory_order_relaxed);
    Add("WriteLog恢复(" + Root + ")" + Name + ":写日志失败期间丢失" + std::to_string(lost) +
            "条日志",
        "", 0);
  }
  roundWrote_ = false;
  roundFailed_ = false;
}

void TKwWriteLog::TWriteLogThread::ReportFailure(const std::string& message) {
  Add("WriteLog失败(" + Root + ")" + Name + ":" + message, kErrorSubDir, 0);
}

void TKwWriteLog::TWriteLogThread::WriteEntry(const TLogEntry& e) {
  if (e.Level > LogLevel) return;
  const double now = options_.now();
  const int64_t day = static_cast<int64_t>(std::floor(now));
  if (day != day_) {
    day_ = day;
    today_ = DateText(now);
    lastFile_ = nullptr;
  }
  if (!lastFile_ || e.SubDir != lastSubDir_) {
    std::string path;
    if (e.SubDir.empty())
      path = Root + today_ + Name + ".log";
    else
      path = Root + "FrontLogs" + platform::kPathSep + today_ + std::string(e.SubDir) + ".log";
    lastFile_ = &FileFor(path, today_);
    lastSubDir_ = e.SubDir;
  }
  TLogFile& f = *lastFile_;
  if (!f.Handle) Open(f);
  uint32_t tick = options_.tickCount();
  if (static_cast<uint32_t>(tick - f.LastCheck) > kCheckEveryMs) CheckSize(f, tick);

  line_.clear();
  stamp_.Append(line_, e.Time);
  line_ += "-->";
  line_ += e.Text;
  line_ += "\r\n";
  if (std::fwrite(line_.data(), 1, line_.size(), f.Handle.get()) != line_.size()) {
    // The stream's buffer is in an unknown state: start over with a fresh handle.
    const std::string message = ErrorText("Cannot write file", f.FileName);
    LoseBuffered(f, message);
    f.Handle.reset();
    throw Error(message);
  }
  f.BytesWritten += line_.size();
  f.dirty = true;
  if (Counted(e.SubDir)) ++f.pending;
}

TLogFile& TKwWriteLog::TWriteLogThread::FileFor(const std::string& path, const std::string& today) {
  ListGuard<TStrOrderList<TLogFile>> g(Files);
  if (TLogFile* f = Files.Get(path)) return *f;
  lastFile_ = nullptr;
  CloseEarlierDays(today);
  auto rec = std::make_unique<TLogFile>();
  rec->FileName = path;
  rec->MaxFileSizeMB = MaxFileSizeMB;
  rec->Date = today;
  Open(*rec);
  TLogFile* f = rec.get();
  Files.Add(path, rec);
  return *f;
}

void TKwWriteLog::TWriteLogThread::CloseEarlierDays(const std::string& today) {
  std::vector<std::string> old;
  for (int i = 0; i < Files.Count(); ++i) {
    auto* node = Files.Items(i);
    if (node->Data->Date != today) old.push_back(node->Key_);
  }
  for (const std::string& key : old) {
    if (TLogFile* f = Files.Get(key)) FlushFile(*f);
    Files.Delete(key);
  }
}

void TKwWriteLog::TWriteLogThread::CheckSize(TLogFile& f, uint32_t tick) {
  const double limit = f.MaxFileSizeMB * 1048576.0;
  FlushFile(f);
  f.Handle.reset();  // the size on disk now counts every line
  f.LastCheck = tick;
  const int64_t size = platform::FileSize(f.FileName);
  if (static_cast<double>(size) > limit || static_cast<double>(f.BytesWritten) > limit) {
    int n = f.RollIndex;
    while (platform::FileExists(RotatedName(f.FileName, n))) f.RollIndex = ++n;
    if (platform::RenameFile(f.FileName, RotatedName(f.FileName, n))) {
      f.RollIndex = n + 1;
      f.BytesWritten = 0;
    } else {
      // Keep appending to the big file rather than lose entries; try again next check.
      ReportFailure(ErrorText("Cannot rename file", f.FileName));
    }
  }
  Open(f);
}

void TKwWriteLog::TWriteLogThread::Open(TLogFile& f) {
  platform::CreateDirs(platform::FolderOf(f.FileName));
  std::FILE* h = options_.openFile(f.FileName);
  if (!h) throw Error(ErrorText("Cannot create file", f.FileName));
  f.Handle.reset(h);
}

void TKwWriteLog::TWriteLogThread::FlushAll() {
  ListGuard<TStrOrderList<TLogFile>> g(Files);
  for (int i = 0; i < Files.Count(); ++i) {
    TLogFile& f = *Files.Items(i)->Data;
    if (f.dirty) FlushFile(f);
  }
}

// Lines that cannot be written are counted as lost.
void TKwWriteLog::TWriteLogThread::FlushFile(TLogFile& f) {
  f.dirty = false;
  if (!f.Handle) return;
  if (std::fflush(f.Handle.get()) == 0) {
    if (f.pending > 0) roundWrote_ = true;
    f.pending = 0;
    return;
  }
  const std::string message = ErrorText("Cannot write file", f.FileName);
  LoseBuffered(f, message);
  f.Handle.reset();
  flushFailed_ = true;
  ReportFailure(message);
}

// The handle's buffer is about to be dropped.
void TKwWriteLog::TWriteLogThread::LoseBuffered(TLogFile& f, const std::string& message) {
  if (f.pending == 0) return;
  lostCount_.fetch_add(f.pending, std::memory_order_relaxed);
  f.pending = 0;
  NoteOutage(message);
}

bool TKwWriteLog::TWriteLogThread::WaitForBody() {
  // Checked every 1 ms; a thread that still makes progress is given the time it needs.
  uint32_t seen = progress_.load(std::memory_order_relaxed);
  uint32_t since = platform::TickCountMs();
  while (!Done.load(std::memory_order_acquire)) {
    platform::SleepMs(1);
    uint32_t p = progress_.load(std::memory_order_relaxed);
    if (p != seen) {
      seen = p;
      since = platform::TickCountMs();
    } else if (static_cast<uint32_t>(platform::TickCountMs() - since) >
               (idle_.load(std::memory_order_relaxed) ? kIdleStallMs : kStallMs)) {
      return false;
    }
  }
  return true;
}

void TKwWriteLog::TWriteLogThread::DrainAndClose(bool atExit) {
  try {
    Drain(true, atExit);
  } catch (...) {
  }
  ListGuard<TStrOrderList<TLogFile>> g(Files);
  Files.Clear();
  lastFile_ = nullptr;
}

void TKwWriteLog::TWriteLogThread::FlushAtExit() {
  stopping_.store(true, std::memory_order_release);
  if (writing_.TryLock()) {
    DrainAndClose(true);
    writing_.Unlock();
  }
}

bool TKwWriteLog::TWriteLogThread::Stop() {
  platform::MutexLock g(&stopLock_);
  if (stopped_) return finished_;
  stopped_ = true;
  stopping_.store(true, std::memory_order_release);
  if (worker_.Deferred()) {
    // Its thread never began (the library was unloaded before any use): nothing can race.
    worker_.Stop(0);
    platform::MutexLock w(&writing_);
    DrainAndClose();
    Queue.Clear();
    finished_ = true;
    return true;
  }
  worker_.Wake();

  bool done = WaitForBody();
  if (!done) {
    // Killed at process exit, or just slow to wake: the entries are written here while
    // the thread holds none of our locks, and a live thread then finishes on its own.
    // Stuck inside a write, it keeps the files.
    if (writing_.TryLock()) {
      DrainAndClose();
      writing_.Unlock();
      done = WaitForBody();
    }
  }
  finished_ = done && worker_.Stop(2000);
  if (!finished_) {
    worker_.Stop(0);
    return false;
  }
  platform::MutexLock w(&writing_);
  DrainAndClose();  // entries queued while the thread was finishing
  Queue.Clear();
  return true;
}

TKwWriteLog::TKwWriteLog(const std::string& Name, const std::string& Root, double MaxFileSizeMB)
    : TKwWriteLog(Name, Root, MaxFileSizeMB, WriteLogOptions{}) {}

TKwWriteLog::TKwWriteLog(const std::string& Name, const std::string& Root, double MaxFileSizeMB,
                         WriteLogOptions options)
    : Thread(std::make_unique<TWriteLogThread>(Name, Root, MaxFileSizeMB, std::move(options))) {}

TKwWriteLog::~TKwWriteLog() {
  if (!Thread->Stop()) Thread.release();  // its thread may still run on it
}

void TKwWriteLog::AddLog(std::string_view Msg, std::string_view SubDir, int Level) {
  Thread->Add(Msg, SubDir, Level);
}

void TKwWriteLog::AddLog(std::string_view Msg, std::string_view SubDir, int Level, double Time) {
  Thread->Add(Msg, SubDir, Level, Time);
}

void TKwWriteLog::AddLogHeld(std::string_view Msg, uint64_t Key, const TLogLaneHold& Hold) {
  Thread->Add(Msg, {}, 0, std::nullopt, Key, Hold);
}

void TKwWriteLog::Stop() { Thread->Stop(); }

void TKwWriteLog::FlushAtExit() { Thread->FlushAtExit(); }

size_t TKwWriteLog::Queued() const { return Thread->Queued(); }
uint64_t TKwWriteLog::Lost() const { return Thread->Lost(); }
const std::string& TKwWriteLog::Root() const { return Thread->Root; }
const std::string& TKwWriteLog::Name() const { return Thread->Name; }
int TKwWriteLog::LogLevel() const { return Thread->LogLevel; }
bool TKwWriteLog::RootIsLogDir() const { return Thread->RootIsLogDir; }

}  // namespace zelk
