// The counter stand-in's entry points that the benchmarks' baselines call directly, resolved
// from the stand-in the library loads, and what both sides of a benchmark check with them:
// the stand-in's call counts and the customer login the library makes once per connection.
// Thread-safety: the calls are the stand-in's (thread-safe); a GatewayCalls is filled once.
//
//   GatewayCalls gw{};
//   ResolveGatewayCalls(standIn, gw);
//   const std::string token = GatewayLogin(gw, gw.Fix_Connect("127.0.0.1@9100/tcp", "", "", 30),
//                                          "baseline");
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/platform.h"

namespace zelk::bench {

struct GatewayCalls {
  uint32_t (*Fix_Connect)(const char*, const char*, const char*, int);
  uint32_t (*Fix_AllocateSession)(uint32_t);
  int (*Fix_ReleaseSession)(uint32_t);
  int (*Fix_CreateReq)(uint32_t, int);
  int (*Fix_SetWTFS)(uint32_t, const char*);
  int (*Fix_SetFBDM)(uint32_t, const char*);
  int (*Fix_SetDestFBDM)(uint32_t, const char*);
  int (*Fix_SetNode)(uint32_t, const char*);
  int (*Fix_SetToken)(uint32_t, const char*);
  int (*Fix_SetString)(uint32_t, int, const char*);
  int (*Fix_SetLong)(uint32_t, int, int32_t);
  int (*Fix_SetDouble)(uint32_t, int, double);
  int (*Fix_Encode)(char*);
  int (*Fix_Run)(uint32_t);
  int (*Fix_AsyncRun)(uint32_t);
  int (*Fix_IsReplyed)(uint32_t, int);
  int32_t (*Fix_GetCode)(uint32_t);
  int (*Fix_GetCount)(uint32_t);
  char* (*Fix_GetItem)(uint32_t, int, char*, int, int);
  int32_t (*Fix_GetLong)(uint32_t, int, int);
  int (*Fix_GetToken)(uint32_t, char*, int);
  void (*FixSim_ClearJournal)();
  int (*FixSim_CallCount)(const char*);
};

// Fills gw from the opened stand-in; throws std::runtime_error naming a missing entry point.
void ResolveGatewayCalls(const platform::DynLib& standIn, GatewayCalls& gw);

// The stand-in's count of every entry point a request of either path may call, by name.
std::map<std::string, int> GatewayCallCounts(const GatewayCalls& gw);

// The customer login of account 100001 on connection handle, call for call the library's;
// its token. Throws std::runtime_error "<who>: login failed".
std::string GatewayLogin(const GatewayCalls& gw, uint32_t handle, const std::string& who);

}  // namespace zelk::bench
