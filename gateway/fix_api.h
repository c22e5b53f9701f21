// The counter client library's entry points, resolved by name when the library starts, and
// the call that loads it from the library's own folder.
// Thread-safety: filled once during start-up, read-only afterwards; the entry points
// themselves are thread-safe per the client library's contract.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zelk {

struct FixApi {
  using Handle = uint32_t;
  int (*Fix_Initialize)() = nullptr;
  int (*Fix_WriteLog)(int) = nullptr;
  int (*Fix_SetAppInfo)(const char*, const char*) = nullptr;
  int (*Fix_SetDefaultInfo)(const char*, const char*, const char*, const char*) = nullptr;
  Handle (*Fix_Connect)(const char*, const char*, const char*, int) = nullptr;
  int (*Fix_SetAutoReconnect)(Handle, int) = nullptr;
  int (*Fix_Close)(Handle) = nullptr;
  Handle (*Fix_AllocateSession)(Handle) = nullptr;
  int (*Fix_ReleaseSession)(Handle) = nullptr;
  int (*Fix_CreateReq)(Handle, int) = nullptr;
  int (*Fix_SetWTFS)(Handle, const char*) = nullptr;
  int (*Fix_SetFBDM)(Handle, const char*) = nullptr;
  int (*Fix_SetDestFBDM)(Handle, const char*) = nullptr;
  int (*Fix_SetNode)(Handle, const char*) = nullptr;
  int (*Fix_SetToken)(Handle, const char*) = nullptr;
  int (*Fix_SetString)(Handle, int, const char*) = nullptr;
  int (*Fix_SetLong)(Handle, int, int32_t) = nullptr;
  int (*Fix_SetDouble)(Handle, int, double) = nullptr;
  int (*Fix_Encode)(char*) = nullptr;
  int (*Fix_Run)(Handle) = nullptr;
  int (*Fix_AsyncRun)(Handle) = nullptr;
  int (*Fix_IsReplyed)(Handle, int) = nullptr;
  int32_t (*Fix_GetCode)(Handle) = nullptr;
  char* (*Fix_GetErrMsg)(Handle, char*, int) = nullptr;
  int (*Fix_GetCount)(Handle) = nullptr;
  char* (*Fix_GetItem)(Handle, int, char*, int, int) = nullptr;
  int32_t (*Fix_GetLong)(Handle, int, int) = nullptr;
  double (*Fix_GetDouble)(Handle, int, int) = nullptr;
  int (*Fix_GetToken)(Handle, char*, int) = nullptr;
  // Resolved so a library lacking them is refused; never called.
  void* unused[11] = {};
};

// Loads folder + the client library's file name, resolves all 40 entry points and calls
// Fix_Initialize and Fix_WriteLog(1). Raises zelk::Error with the start-up failure text.
void LoadGatewayLibrary(const std::string& libraryFolder, platform::DynLib& lib, FixApi& api);

// Text of Fix_GetItem through a buffer of size bytes (at most 1024), read within it.
std::string GatewayItemText(const FixApi& api, FixApi::Handle session, int field, int size,
                            int row);
// The same text read in place: buf holds at least kGatewayItemBuffer bytes, and the text
// stays valid while buf does and the session's answer is not read again.
constexpr int kGatewayItemBuffer = 1025;
std::string_view GatewayItemView(const FixApi& api, FixApi::Handle session, int field, int size,
                                 int row, char* buf);

// Text of a gateway error buffer call, cut within size.
std::string GatewayErrMsg(const FixApi& api, FixApi::Handle session, int size);

}  // namespace zelk
