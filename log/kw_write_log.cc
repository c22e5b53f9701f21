#include "log/kw_write_log.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/date_time.h"
#include "common/error.h"
#include "common/ini_file.h"
#include "common/inter_public.h"
#include "common/order_list.h"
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

// Local date-time for the time stamps, at the cost of one clock read: the offset to local
// time is taken from the platform once a minute (zones move by whole minutes, at minute
// boundaries). Truncated to milliseconds like the platform's.
double StampNow() {
  static std::atomic<uint64_t> cache{0};  // minute since 1970 << 32 | offset in minutes
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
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
bool Counted(const std::string& subDir) { return subDir != kErrorSubDir; }

}  // namespace

class TKwWriteLog::TWriteLogThread {
 public:
  TWriteLogThread(const std::string& name, const std::string& root, double maxFileSizeMB,
                  WriteLogOptions options);

  void Add(const std::string& msg, const std::string& subDir, int level, double time);
  // True when the thread finished and everything is closed; false when it was left behind.
  bool Stop();
  void FlushAtExit();
  size_t Queued() const { return Queue.Count(); }
  uint64_t Lost() const { return LostCount.load(std::memory_order_relaxed); }
  double Now() const { return Opt.Now(); }

  std::string Root;
  std::string Name;
  int LogLevel = 0;
  bool RootIsLogDir = false;
  double MaxFileSizeMB = 0;

 private:
  static void Body(void* ctx) { static_cast<TWriteLogThread*>(ctx)->Run(); }
  void Run();
  // Requires: Writing held (for these and the members up to DrainAndClose).
  void Drain(size_t limit = SIZE_MAX);
  void WriteEntry(TLogEntry& e);
  void Failed(std::unique_ptr<TLogEntry> e, const std::string& message);
  void ReportFailure(const std::string& message);
  TLogFile& FileFor(const std::string& path, const std::string& today);
  void CloseEarlierDays(const std::string& today);
  void CheckSize(TLogFile& f, uint32_t tick);
  void Open(TLogFile& f);
  void FlushAll();
  void FlushFile(TLogFile& f);
  void LoseBuffered(TLogFile& f, const std::string& message);
  void NoteOutage(const std::string& message);
  void EndRound();
  bool WaitForBody();  // true once the thread's body has ended
  // Requires: Writing held, the thread not writing.
  void DrainAndClose();

  WriteLogOptions Opt;
  TMyQueue<TLogEntry> Queue;
  TStrOrderList<TLogFile> Files;
  // Used only while Writing is held: the line being composed, and the last file written
  // with the day and sub-folder it was looked up for (forgotten whenever Files changes).
  std::string Line;
  TimeText Stamp;
  int64_t Day = INT64_MIN;
  std::string Today;
  TLogFile* LastFile = nullptr;
  std::string LastSubDir;
  // Held while files are touched; free while the thread waits, so Stop can take over the
  // files of a thread that was killed while idle.
  std::mutex Writing;
  std::atomic<bool> Stopping{false};
  std::atomic<bool> Done{false};
  std::atomic<uint32_t> Progress{0};
  std::atomic<bool> Idle{false};  // waiting for entries, holding no lock of ours
  // An outage begins with the first counted entry that cannot be written: the operator is
  // told at once, outside the log, and the entries lost meanwhile are counted. A round (what
  // was queued, then a flush) that gets counted entries to disk without a failure ends it,
  // with one line giving the count.
  std::atomic<bool> Failing{false};
  std::atomic<uint64_t> LostCount{0};
  bool RoundFailed = false;  // a counted entry failed this round; Writing held
  bool RoundWrote = false;   // counted entries reached the disk this round; Writing held
  bool FlushFailed = false;  // Writing held
  bool Told = false;         // Writing held
  uint32_t ToldAt = 0;       // tick; Writing held
  std::mutex StopLock;
  bool Stopped = false;           // guarded by StopLock
  bool Finished = false;          // guarded by StopLock
  platform::WorkerThread Worker;  // last: stopped before the rest goes away
};

TKwWriteLog::TWriteLogThread::TWriteLogThread(const std::string& name, const std::string& root,
                                              double maxFileSizeMB, WriteLogOptions options)
    : MaxFileSizeMB(maxFileSizeMB), Opt(std::move(options)) {
  if (!Opt.TickCount) Opt.TickCount = &platform::TickCountMs;
  if (!Opt.Now) Opt.Now = &StampNow;
  if (!Opt.OpenFile) Opt.OpenFile = &platform::OpenAppendShared;
  if (!Opt.Report) Opt.Report = [](const std::string& text) { platform::ReportToOperator(text); };
  std::string folder = Opt.SettingsFolder.empty() ? platform::ExeFolder() : Opt.SettingsFolder;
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

  if (!Worker.Start(&TWriteLogThread::Body, this))
    throw Error("WriteLog: cannot start the log thread");
}

void TKwWriteLog::TWriteLogThread::Add(const std::string& msg, const std::string& subDir, int level,
                                       double time) {
  if (Queue.Count() > kQueueLimit) {
    if (Failing.load(std::memory_order_relaxed) && Counted(subDir))
      LostCount.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (level > LogLevel || Stopping.load(std::memory_order_acquire)) return;
  auto e = std::make_unique<TLogEntry>();
  if (!subDir.empty()) {
    e->SubDir = Trim(subDir);
    if (e->SubDir.size() > kSubDirMax) e->SubDir.resize(kSubDirMax);
  }
  if (e->SubDir.empty() && !RootIsLogDir) e->SubDir = "FrontLogs";
  size_t nul = msg.find('\0');
  e->Text.assign(msg, 0, nul);
  e->Level = level;
  e->Time = time;
  Queue.Push(std::move(e));
}

void TKwWriteLog::TWriteLogThread::Run() {
  // Nothing may leave the thread: a failing entry is retried, anything else is dropped.
  while (!Stopping.load(std::memory_order_acquire)) {
    bool pause;
    {
      std::lock_guard<std::mutex> g(Writing);
      try {
        // One round: the entries queued now (those put back for another try wait for the
        // next round), then a flush.
        Drain(Queue.Count());
        FlushAll();
        EndRound();
      } catch (...) {
      }
      // A failed flush puts a failure report in the queue: pace the next try.
      pause = FlushFailed || Queue.Count() == 0;
      FlushFailed = false;
    }
    Progress.fetch_add(1, std::memory_order_relaxed);
    if (!pause) continue;
    Idle.store(true, std::memory_order_relaxed);
    Worker.WaitForWake(kIdleMs);
    Idle.store(false, std::memory_order_relaxed);
  }
  {
    std::lock_guard<std::mutex> g(Writing);
    try {
      Drain();
      FlushAll();
    } catch (...) {
    }
  }
  Done.store(true, std::memory_order_release);
}

void TKwWriteLog::TWriteLogThread::Drain(size_t limit) {
  for (size_t n = 0; n < limit; ++n) {
    std::unique_ptr<TLogEntry> e = Queue.Pop();
    if (!e) return;
    Progress.fetch_add(1, std::memory_order_relaxed);
    try {
      WriteEntry(*e);
    } catch (const std::exception& ex) {
      Failed(std::move(e), ex.what());
    } catch (...) {
      Failed(std::move(e), "unknown error");
    }
  }
}

void TKwWriteLog::TWriteLogThread::Failed(std::unique_ptr<TLogEntry> e,
                                          const std::string& message) {
  // While stopping nothing is retried, so Stop comes back even when the disk stays broken.
  if (Stopping.load(std::memory_order_acquire)) return;
  const bool counted = Counted(e->SubDir);
  if (counted) NoteOutage(message);
  if (++e->Retries < kMaxTries) {
    Queue.Push(std::move(e));
    platform::SleepMs(kRetryPauseMs);
    return;
  }
  if (counted) LostCount.fetch_add(1, std::memory_order_relaxed);
  ReportFailure(message);
}

void TKwWriteLog::TWriteLogThread::NoteOutage(const std::string& message) {
  RoundFailed = true;
  if (Failing.exchange(true, std::memory_order_relaxed)) return;
  const uint32_t tick = Opt.TickCount();
  if (Told && static_cast<uint32_t>(tick - ToldAt) <= kTellEveryMs) return;
  Told = true;
  ToldAt = tick;
  Opt.Report("WriteLog失败(" + Root + ")" + Name + ":" + message + ",日志暂不能写入,继续重试");
}

void TKwWriteLog::TWriteLogThread::EndRound() {
  if (Failing.load(std::memory_order_relaxed) && RoundWrote && !RoundFailed) {
    Failing.store(false, std::memory_order_relaxed);
    const uint64_t lost = LostCount.exchange(0, std::memory_order_relaxed);
    Add("WriteLog恢复(" + Root + ")" + Name + ":写日志失败期间丢失" + std::to_string(lost) +
            "条日志",
        "", 0, Opt.Now());
  }
  RoundWrote = false;
  RoundFailed = false;
}

void TKwWriteLog::TWriteLogThread::ReportFailure(const std::string& message) {
  Add("WriteLog失败(" + Root + ")" + Name + ":" + message, kErrorSubDir, 0, Opt.Now());
}

void TKwWriteLog::TWriteLogThread::WriteEntry(TLogEntry& e) {
  if (e.Level > LogLevel) return;
  const double now = Opt.Now();
  const int64_t day = static_cast<int64_t>(std::floor(now));
  if (day != Day) {
    Day = day;
    Today = DateText(now);
    LastFile = nullptr;
  }
  if (!LastFile || e.SubDir != LastSubDir) {
    std::string path;
    if (e.SubDir.empty())
      path = Root + Today + Name + ".log";
    else
      path = Root + "FrontLogs" + platform::kPathSep + Today + e.SubDir + ".log";
    LastFile = &FileFor(path, Today);
    LastSubDir = e.SubDir;
  }
  TLogFile& f = *LastFile;
  if (!f.Handle) Open(f);
  uint32_t tick = Opt.TickCount();
  if (static_cast<uint32_t>(tick - f.LastCheck) > kCheckEveryMs) CheckSize(f, tick);

  Line.clear();
  Stamp.Append(Line, e.Time);
  Line += "-->";
  Line += e.Text;
  Line += "\r\n";
  if (std::fwrite(Line.data(), 1, Line.size(), f.Handle.get()) != Line.size()) {
    // The stream's buffer is in an unknown state: start over with a fresh handle.
    const std::string message = ErrorText("Cannot write file", f.FileName);
    LoseBuffered(f, message);
    f.Handle.reset();
    throw Error(message);
  }
  f.BytesWritten += Line.size();
  f.Dirty = true;
  if (Counted(e.SubDir)) ++f.Pending;
}

TLogFile& TKwWriteLog::TWriteLogThread::FileFor(const std::string& path, const std::string& today) {
  ListGuard<TStrOrderList<TLogFile>> g(Files);
  if (TLogFile* f = Files.Get(path)) return *f;
  LastFile = nullptr;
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

// Requires: Files locked. A long-running process would otherwise keep one handle per day.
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
  std::FILE* h = Opt.OpenFile(f.FileName);
  if (!h) throw Error(ErrorText("Cannot create file", f.FileName));
  f.Handle.reset(h);
}

void TKwWriteLog::TWriteLogThread::FlushAll() {
  ListGuard<TStrOrderList<TLogFile>> g(Files);
  for (int i = 0; i < Files.Count(); ++i) {
    TLogFile& f = *Files.Items(i)->Data;
    if (f.Dirty) FlushFile(f);
  }
}

// Lines that cannot be written are counted as lost.
void TKwWriteLog::TWriteLogThread::FlushFile(TLogFile& f) {
  f.Dirty = false;
  if (!f.Handle) return;
  if (std::fflush(f.Handle.get()) == 0) {
    if (f.Pending > 0) RoundWrote = true;
    f.Pending = 0;
    return;
  }
  const std::string message = ErrorText("Cannot write file", f.FileName);
  LoseBuffered(f, message);
  f.Handle.reset();
  FlushFailed = true;
  ReportFailure(message);
}

// The handle's buffer is about to be dropped.
void TKwWriteLog::TWriteLogThread::LoseBuffered(TLogFile& f, const std::string& message) {
  if (f.Pending == 0) return;
  LostCount.fetch_add(f.Pending, std::memory_order_relaxed);
  f.Pending = 0;
  NoteOutage(message);
}

bool TKwWriteLog::TWriteLogThread::WaitForBody() {
  // Checked every 1 ms; a thread that still makes progress is given the time it needs.
  uint32_t seen = Progress.load(std::memory_order_relaxed);
  uint32_t since = platform::TickCountMs();
  while (!Done.load(std::memory_order_acquire)) {
    platform::SleepMs(1);
    uint32_t p = Progress.load(std::memory_order_relaxed);
    if (p != seen) {
      seen = p;
      since = platform::TickCountMs();
    } else if (static_cast<uint32_t>(platform::TickCountMs() - since) >
               (Idle.load(std::memory_order_relaxed) ? kIdleStallMs : kStallMs)) {
      return false;
    }
  }
  return true;
}

void TKwWriteLog::TWriteLogThread::DrainAndClose() {
  try {
    Drain();
  } catch (...) {
  }
  ListGuard<TStrOrderList<TLogFile>> g(Files);
  Files.Clear();
  LastFile = nullptr;
}

void TKwWriteLog::TWriteLogThread::FlushAtExit() {
  Stopping.store(true, std::memory_order_release);
  std::unique_lock<std::mutex> w(Writing, std::try_to_lock);
  if (w.owns_lock()) DrainAndClose();
}

bool TKwWriteLog::TWriteLogThread::Stop() {
  std::lock_guard<std::mutex> g(StopLock);
  if (Stopped) return Finished;
  Stopped = true;
  Stopping.store(true, std::memory_order_release);
  if (Worker.Deferred()) {
    // Its thread never began (the library was unloaded before any use): nothing can race.
    Worker.Stop(0);
    std::lock_guard<std::mutex> w(Writing);
    DrainAndClose();
    Queue.Clear();
    Finished = true;
    return true;
  }
  Worker.Wake();

  bool done = WaitForBody();
  if (!done) {
    // Killed at process exit, or just slow to wake: the entries are written here while
    // the thread holds none of our locks, and a live thread then finishes on its own.
    // Stuck inside a write, it keeps the files.
    std::unique_lock<std::mutex> w(Writing, std::try_to_lock);
    if (w.owns_lock()) {
      DrainAndClose();
      w.unlock();
      done = WaitForBody();
    }
  }
  Finished = done && Worker.Stop(2000);
  if (!Finished) {
    Worker.Stop(0);
    return false;
  }
  std::lock_guard<std::mutex> w(Writing);
  DrainAndClose();  // entries queued while the thread was finishing
  Queue.Clear();
  return true;
}

TKwWriteLog::TKwWriteLog(const std::string& Name, const std::string& Root, double MaxFileSizeMB)
    : TKwWriteLog(Name, Root, MaxFileSizeMB, WriteLogOptions{}) {}

TKwWriteLog::TKwWriteLog(const std::string& Name, const std::string& Root, double MaxFileSizeMB,
                         WriteLogOptions options)
    : Thread_(std::make_unique<TWriteLogThread>(Name, Root, MaxFileSizeMB, std::move(options))) {}

TKwWriteLog::~TKwWriteLog() {
  if (!Thread_->Stop()) Thread_.release();  // its thread may still run on it
}

void TKwWriteLog::AddLog(const std::string& Msg, const std::string& SubDir, int Level) {
  Thread_->Add(Msg, SubDir, Level, Thread_->Now());
}

void TKwWriteLog::AddLog(const std::string& Msg, const std::string& SubDir, int Level,
                         double Time) {
  Thread_->Add(Msg, SubDir, Level, Time);
}

void TKwWriteLog::Stop() { Thread_->Stop(); }

void TKwWriteLog::FlushAtExit() { Thread_->FlushAtExit(); }

size_t TKwWriteLog::Queued() const { return Thread_->Queued(); }
uint64_t TKwWriteLog::Lost() const { return Thread_->Lost(); }
const std::string& TKwWriteLog::Root() const { return Thread_->Root; }
const std::string& TKwWriteLog::Name() const { return Thread_->Name; }
int TKwWriteLog::LogLevel() const { return Thread_->LogLevel; }
bool TKwWriteLog::RootIsLogDir() const { return Thread_->RootIsLogDir; }

}  // namespace zelk
