// A front machine for end-to-end tests and benchmarks: its folder holds the binary (the
// "host executable"), the built library and the counter stand-in; the caller writes the
// mapping file, zelkasyn.ini and the stand-in's scenario there, then loads the library by
// path and calls its exports, like a front host.
// Thread-safety: Load/Unload from one thread; the exports from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/trace.h"
#include "platform/platform.h"
#include "testing/files.h"
#include "testing/host_library.h"
#include "testing/request_pack.h"

namespace zelk::testkit {

// What one ExecThreadFuncEx call handed back.
struct Delivery {
  int result = -1;
  void* reqData = nullptr;
  int reqDataLen = -1;
  int errNo = 12345;      // as the host set it before the call
  int pendingCount = -1;  // as the host set it before the call
  std::string answer;     // AnsSize bytes of the buffer when result is 0
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::string Value(int row, const std::string& column) const;
};

struct Answer {
  int result = 0;
  std::string bytes;                           // the answer pack as returned
  std::vector<std::string> columns;            // parsed
  std::vector<std::vector<std::string>> rows;  // parsed
  int32_t capacity = 0;                        // the buffer's capacity on return
  bool moved = false;                          // the buffer came back reallocated
  std::string Value(int row, const std::string& column) const;
};

class FrontMachine {
 public:
  FrontMachine() = default;
  ~FrontMachine() { Unload(); }

  // Files in the front machine's folder; an empty text removes the file.
  void SetMapping(const std::string& text);
  void SetSettings(const std::string& text);
  void SetScenario(const std::string& text);
  void ClearLogs();

  bool Load();                               // false when the platform refuses the library
  bool LoadFrom(const std::string& folder);  // the library (and stand-in) of another folder
  void Unload();
  // Unloads the library but keeps the counter stand-in loaded, to read what it was left with.
  void UnloadLibrary() { lib_.Close(); }
  // The loaded library's exports (null where it has none).
  const LibraryExports& Exports() const { return lib_.Exports(); }

  int AddConnect(const std::string& host = "127.0.0.1", int port = 9100,
                 const std::string& branch = "8888", const std::string& wtfs = "32");
  int TestConnect(int connNo);
  int DelConnect(int connNo);
  // Raise what the library raised (as std::runtime_error with its text); a missing export
  // raises "export missing: " + its name.
  Answer UniEntry(int func, int connNo, const Fields& fields, int32_t bufferSize = 4096);
  // nullBuffer: the host passes no buffer (NULL) with bufferSize as its capacity.
  Answer UniEntryRaw(int func, int connNo, std::string request, int32_t bufferSize = 4096,
                     bool nullBuffer = false);

  // Submits message (which must stay in place until its answer comes: its address is the
  // request's identity); errBuf receives the error text. Raises what the library raised.
  int UnAsynEntryEx(int connNo, int func, std::string& message, std::string* errBuf = nullptr);
  // One call of ExecThreadFuncEx with a buffer of bufferSize bytes.
  Delivery ExecThreadFuncEx(int bufferSize = 4096);

  // The test build's controls of the asynchronous path's clock and message numbers.
  void SetClock(double dateTime);
  void AdvanceClock(double seconds);
  void SetLastMsgID(unsigned last);

  // The trace build's sink of the translation trace (log/trace.h); a null fn switches it off.
  void SetTraceSink(TraceLineFn fn, void* context);

  // The counter stand-in's test controls.
  std::string Journal();
  void ClearJournal();
  int OpenSessions();
  int CallCount(const std::string& fixFunction);
  // The counter's clock stands still until SimAdvance moves it (ms), or runs again.
  void SimManualClock(bool manual);
  void SimAdvance(int ms);

  // Every log file text under the folder's frontlogs, after the writer had time to write.
  std::string LogText(int waitMs = 400);

  std::string Folder() const { return BinFolder(); }

 private:
  HostLibrary lib_;
  platform::DynLib sim_;
};

}  // namespace zelk::testkit
