// The background log writer: callers queue entries, one thread takes all that is queued at
// once and appends them as "hh:mm:ss.zzz-->text" lines to daily files, rotating a file aside
// when it grows too big.
// When files cannot be written it tells the operator outside the log, keeps trying, and
// after recovery logs how many entries were lost.
// Thread-safety: AddLog, Queued and Stop may run on any thread; only the writer's own
// thread (or Stop, once that thread has finished) touches the files.
//
//   TKwWriteLog log("i_zelk_asyn_", exeFolder + "frontlogs", 100);
//   log.AddLog("connected", "", 0);   // returns at once
//   log.Stop();                       // everything queued so far is on disk
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zelk {

class TLogLaneHold;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// One open file, kept in the writer's Files.
struct TLogFile {
  std::string FileName;
  double MaxFileSizeMB = 0;
  int RollIndex = 1;       // first number to try for the next rotated name
  uint32_t LastCheck = 0;  // tick of the last size check; 0 when opened
  // Empty after a failed reopen.
  std::unique_ptr<std::FILE, FileCloser> Handle;
  std::string Date;           // "YYYYMMDD" of the day the file was opened
  uint64_t BytesWritten = 0;  // since this file's last rotation
  bool dirty = false;         // lines buffered since the last flush
  uint32_t pending = 0;       // of those, the ones whose loss would be counted
};

// What the writer reads from its surroundings; defaults are the real ones. The functions
// run on the writer's thread; now, when given, also on every AddLog caller's, while it holds
// its lane of the queue (so it must not log).
struct WriteLogOptions {
  std::string settingsFolder;           // where KwServerInfo.ini lies; "" = ExeFolder()
  std::function<uint32_t()> tickCount;  // milliseconds, wrapping
  std::function<double()> now;          // local date-time
  std::function<std::FILE*(const std::string&)> openFile;  // append, shared
  // Tells the operator outside the log; platform::ReportToOperator.
  std::function<void(const std::string&)> report;
};

class TKwWriteLog {
 public:
  TKwWriteLog(const std::string& Name, const std::string& Root, double MaxFileSizeMB);
  TKwWriteLog(const std::string& Name, const std::string& Root, double MaxFileSizeMB,
              WriteLogOptions options);
  ~TKwWriteLog();  // Stop()
  TKwWriteLog(const TKwWriteLog&) = delete;
  TKwWriteLog& operator=(const TKwWriteLog&) = delete;

  // Queues one entry stamped now; never touches a file nor waits for the writer. Dropped
  // above the level, when the queue is full or after Stop.
  void AddLog(std::string_view Msg, std::string_view SubDir, int Level);
  // The same with the time the entry was made (entries kept before the writer existed).
  void AddLog(std::string_view Msg, std::string_view SubDir, int Level, double Time);
  // AddLog(Msg, "", 0) for the log call, which holds its thread's lane of the queues
  // (log/log_queue.h) while it finds the installed writer. Key is ClockNs() read just before
  // the lane was taken.
  void AddLogHeld(std::string_view Msg, uint64_t Key, const TLogLaneHold& Hold);
  // Nanoseconds since 1970 by the system clock: what orders the queue, and the entries' time
  // unless the options give a clock.
  static uint64_t ClockNs();
  // The local date-time now by that clock.
  static double StampNow();

  // Writes everything queued, ends the thread and closes the files; bounded even when the
  // disk fails. Safe inside the library's unload notification. Later AddLogs are dropped.
  void Stop();
  // At process exit, when the writing thread is already gone (possibly killed inside a wait,
  // leaving its locks taken): writes what is queued without touching the thread. Later
  // AddLogs are dropped.
  void FlushAtExit();

  size_t Queued() const;  // approximate (like Lost)
  // Entries lost to write failures since the last line that reported such losses.
  uint64_t Lost() const;
  const std::string& Root() const;
  const std::string& Name() const;
  int LogLevel() const;
  bool RootIsLogDir() const;

 private:
  class TWriteLogThread;  // the queue, the open files and the writing thread
  // Left alive on purpose when its thread hangs past Stop: that thread still uses it.
  std::unique_ptr<TWriteLogThread> Thread;
};

}  // namespace zelk
