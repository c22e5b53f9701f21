// The library as zelk-host uses it: the connection record handed to AddConnect and the
// exports the tool calls, through the loader the end-to-end tests use (testing/). Like a
// front machine, the tool never unloads the library: its background threads run until the
// process ends.
// Thread-safety: Load on one thread; the calls as the library allows (UniEntry from one
// thread at a time, UnAsynEntryEx from any, ExecThreadFuncEx from the polling thread).
//
//   FrontLibrary lib;
//   std::string error = lib.Load(platform::ExeFolder() + DefaultLibraryFileName());
//   int conn = lib.AddConnect(info);   // may raise what the library raises
#pragma once

#include <cstdint>
#include <string>

#include "include/i_zelk_asyn.h"
#include "log/trace.h"
#include "testing/host_library.h"

namespace zelk::host_tool {

// A zeroed record with the texts (GBK) copied in; "" when every text fits its field with
// its NUL, else the message naming the field.
std::string MakeConnectInfo(const std::string& host, int32_t port, const std::string& branch,
                            const std::string& wtfs, TConnectInfo& out);

// The library's file name on this platform (i_zelk_asyn.so or i_zelk_asyn.dll).
std::string DefaultLibraryFileName();
// The trace build's (i_zelk_asyn_trace.so or i_zelk_asyn_trace.dll), which --trace loads.
std::string TraceLibraryFileName();

class FrontLibrary {
 public:
  FrontLibrary() = default;
  ~FrontLibrary() { lib_.Release(); }
  FrontLibrary(const FrontLibrary&) = delete;
  FrontLibrary& operator=(const FrontLibrary&) = delete;

  // "" when the library is loaded and has the exports of its mode (AddConnect, TestConnect,
  // DelConnect and UniEntry, or with async UnAsynEntryEx and ExecThreadFuncEx instead of
  // UniEntry); else one line per problem ("export UniEntry not found in <path>") and no
  // export is usable.
  std::string Load(const std::string& path, bool async = false) {
    if (async) {
      return lib_.Load(
          path, {"UnAsynEntryEx", "ExecThreadFuncEx", "AddConnect", "TestConnect", "DelConnect"});
    }
    return lib_.Load(path, {"UniEntry", "AddConnect", "TestConnect", "DelConnect"});
  }

  // Hands every trace line of the library to fn from now on; false when the library is not
  // the trace build (it has no ZelkTrace_SetSink).
  bool SetTraceSink(TraceLineFn fn, void* context) const {
    using SetSinkFn = void (*)(TraceLineFn, void*);
    void* symbol = lib_.Symbol(kTraceSinkExport);
    if (!symbol) return false;
    reinterpret_cast<SetSinkFn>(symbol)(fn, context);
    return true;
  }

  // What the library raises passes through unchanged.
  int AddConnect(const TConnectInfo& info) const { return lib_.Exports().AddConnect(info); }
  int TestConnect(int connNo) const { return lib_.Exports().TestConnect(connNo); }
  int DelConnect(int connNo) const { return lib_.Exports().DelConnect(connNo); }
  int UniEntry(int func, int connNo, void* data, int len, char** ansBuf, int* ansSize,
               int* ansLen) const {
    return lib_.Exports().UniEntry(func, connNo, data, len, ansBuf, ansSize, ansLen, 0);
  }
  // data must stay in place until its answer comes: ExecThreadFuncEx hands its address back.
  int UnAsynEntryEx(int connNo, int func, void* data, int len, char** errBuf) const {
    return lib_.Exports().UnAsynEntryEx(connNo, func, data, len, errBuf, 0, 0);
  }
  int ExecThreadFuncEx(void** reqData, char** ansBuf, int* reqDataLen, int* errNo, int* ansSize,
                       int* pendingCount) const {
    return lib_.Exports().ExecThreadFuncEx(0, reqData, ansBuf, reqDataLen, errNo, ansSize,
                                           pendingCount);
  }

 private:
  testkit::HostLibrary lib_;
};

}  // namespace zelk::host_tool
