// The library as a front host sees it: the connection record handed to AddConnect and the
// four exports, looked up by name in a library loaded by path (never linked). Like a front
// machine, the tool never unloads it: its background threads run until the process ends.
// Thread-safety: Load on one thread; the calls as the library allows (UniEntry from one
// thread at a time).
//
//   FrontLibrary lib;
//   std::string error = lib.Load(platform::ExeFolder() + DefaultLibraryFileName());
//   int conn = lib.AddConnect(MakeConnectInfo(...));   // may raise what the library raises
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gateway/connect_info.h"
#include "include/i_zelk_asyn.h"
#include "platform/platform.h"

namespace zelk::host_tool {

// The host binary interface's record, as the library declares it.
using TConnectInfo = zelk::TConnectInfo;

// A zeroed record with the texts (GBK) copied in; "" when every text fits its field with
// its NUL, else the message naming the field.
std::string MakeConnectInfo(const std::string& host, int32_t port, const std::string& branch,
                            const std::string& wtfs, TConnectInfo& out);

// The library's file name on this platform (i_zelk_asyn.so or i_zelk_asyn.dll).
std::string DefaultLibraryFileName();

class FrontLibrary {
 public:
  using AddConnectFn = int(ZELK_STDCALL*)(TConnectInfo);
  using ConnFn = int(ZELK_STDCALL*)(int);
  using UniEntryFn = int(ZELK_STDCALL*)(int, int, void*, int, char**, int*, int*, int);

  FrontLibrary() = default;
  ~FrontLibrary() { lib_.Release(); }
  FrontLibrary(const FrontLibrary&) = delete;
  FrontLibrary& operator=(const FrontLibrary&) = delete;

  // "" when the library is loaded and has all four exports; else one line per problem
  // ("export UniEntry not found in <path>") and no export is usable.
  std::string Load(const std::string& path);

  // What the library raises passes through unchanged.
  int AddConnect(const TConnectInfo& info) const { return addConnect_(info); }
  int TestConnect(int connNo) const { return testConnect_(connNo); }
  int DelConnect(int connNo) const { return delConnect_(connNo); }
  int UniEntry(int func, int connNo, void* data, int len, char** ansBuf, int* ansSize,
               int* ansLen) const {
    return uniEntry_(func, connNo, data, len, ansBuf, ansSize, ansLen, 0);
  }

 private:
  platform::DynLib lib_;
  UniEntryFn uniEntry_ = nullptr;
  AddConnectFn addConnect_ = nullptr;
  ConnFn testConnect_ = nullptr;
  ConnFn delConnect_ = nullptr;
};

}  // namespace zelk::host_tool
