// The library as a front host loads it: by path, never linked, each export looked up by name
// and held in the public header's function type. zelk-host and the end-to-end tests share
// this loader.
// Thread-safety: Load, Close and Release on one thread; the exports as the library allows.
//
//   testkit::HostLibrary lib;
//   std::string problems = lib.Load(folder + testkit::LibraryFileName(), {"UniEntry"});
//   if (problems.empty()) lib.Exports().UniEntry(301, conn, data, len, &buf, &size, &len, 0);
#pragma once

#include <initializer_list>
#include <string>

#include "include/i_zelk_asyn.h"
#include "platform/platform.h"

namespace zelk::testkit {

// The library's file name on this platform: i_zelk_asyn.dll or i_zelk_asyn.so.
std::string LibraryFileName();
// The counter stand-in's file name: FixApi.dll or libFixApi.so.
std::string GatewayStandInFileName();

// Every export of the public header; null where the library has none.
struct LibraryExports {
  UnAsynEntryExFn UnAsynEntryEx = nullptr;
  ExecThreadFuncExFn ExecThreadFuncEx = nullptr;
  GetStockHolderFn GetStockHolder = nullptr;
  GetFundInfoFn GetFundInfo = nullptr;
  GetHisCurrentsInfoFn GetHisCurrentsInfo = nullptr;
  GetCurrentsInfoFn GetCurrentsInfo = nullptr;
  GetBusinessInfoFn GetBusinessInfo = nullptr;
  GetStockInfoFn GetStockInfo = nullptr;
  GetRealInfoFn GetRealInfo = nullptr;
  GetEntrustInfoFn GetEntrustInfo = nullptr;
  WithdrawFn Withdraw = nullptr;
  EntrustFn Entrust = nullptr;
  SetPasswordFn SetPassword = nullptr;
  UniEntryFn UniEntry = nullptr;
  DelConnectFn DelConnect = nullptr;
  TestConnectFn TestConnect = nullptr;
  AddConnectFn AddConnect = nullptr;
};

class HostLibrary {
 public:
  HostLibrary() = default;
  ~HostLibrary() { Close(); }  // unless Release()d
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;

  // "" when the library is loaded and has every export named in required; else one line
  // per problem ("export UniEntry not found in <path>") and no export is usable.
  std::string Load(const std::string& path, std::initializer_list<const char*> required = {});
  const LibraryExports& Exports() const { return exports_; }
  bool IsLoaded() const { return lib_.IsOpen(); }
  // An export the public header does not name (a test build's own); null when absent.
  void* Symbol(const char* name) const { return lib_.Symbol(name); }
  void Close();
  // Leaves the library loaded for good, as a front machine does: its background threads
  // run until the process ends.
  void Release();

 private:
  platform::DynLib lib_;
  LibraryExports exports_;
};

}  // namespace zelk::testkit
