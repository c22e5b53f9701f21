#include "bench/gateway_calls.h"

#include <stdexcept>

namespace zelk::bench {

namespace {

// Counts are asked for by text, so a name here needs no pointer in GatewayCalls; Fix_GetErrMsg has
// none.
const char* const kCountedCalls[] = {
    "Fix_AllocateSession", "Fix_ReleaseSession", "Fix_CreateReq", "Fix_SetWTFS",   "Fix_SetFBDM",
    "Fix_SetDestFBDM",     "Fix_SetNode",        "Fix_SetToken",  "Fix_SetString", "Fix_SetLong",
    "Fix_SetDouble",       "Fix_Encode",         "Fix_Run",       "Fix_AsyncRun",  "Fix_IsReplyed",
    "Fix_GetCode",         "Fix_GetCount",       "Fix_GetItem",   "Fix_GetLong",   "Fix_GetDouble",
    "Fix_GetErrMsg",       "Fix_GetToken"};

void* Need(const platform::DynLib& lib, const char* name) {
  void* p = lib.Symbol(name);
  if (!p) throw std::runtime_error(std::string("missing entry point ") + name);
  return p;
}

}  // namespace

void ResolveGatewayCalls(const platform::DynLib& standIn, GatewayCalls& gw) {
// The member name serves as both symbol and target; the cast takes the member's declared type, so
// the compiler cannot notice a signature that differs from the library's.
#define ZELK_RESOLVE(name) gw.name = reinterpret_cast<decltype(gw.name)>(Need(standIn, #name))
  ZELK_RESOLVE(Fix_Connect);
  ZELK_RESOLVE(Fix_AllocateSession);
  ZELK_RESOLVE(Fix_ReleaseSession);
  ZELK_RESOLVE(Fix_CreateReq);
  ZELK_RESOLVE(Fix_SetWTFS);
  ZELK_RESOLVE(Fix_SetFBDM);
  ZELK_RESOLVE(Fix_SetDestFBDM);
  ZELK_RESOLVE(Fix_SetNode);
  ZELK_RESOLVE(Fix_SetToken);
  ZELK_RESOLVE(Fix_SetString);
  ZELK_RESOLVE(Fix_SetLong);
  ZELK_RESOLVE(Fix_SetDouble);
  ZELK_RESOLVE(Fix_Encode);
  ZELK_RESOLVE(Fix_Run);
  ZELK_RESOLVE(Fix_AsyncRun);
  ZELK_RESOLVE(Fix_IsReplyed);
  ZELK_RESOLVE(Fix_GetCode);
  ZELK_RESOLVE(Fix_GetCount);
  ZELK_RESOLVE(Fix_GetItem);
  ZELK_RESOLVE(Fix_GetLong);
  ZELK_RESOLVE(Fix_GetToken);
  ZELK_RESOLVE(FixSim_ClearJournal);
  ZELK_RESOLVE(FixSim_CallCount);
#undef ZELK_RESOLVE
}

std::map<std::string, int> GatewayCallCounts(const GatewayCalls& gw) {
  std::map<std::string, int> counts;
  for (const char* name : kCountedCalls) counts[name] = gw.FixSim_CallCount(name);
  return counts;
}

std::string GatewayLogin(const GatewayCalls& gw, uint32_t handle, const std::string& who) {
  const uint32_t s = gw.Fix_AllocateSession(handle);
  // Fix_Encode takes a writable char*, hence an array and not a literal.
  char password[64] = "123456";
  gw.Fix_Encode(password);
  gw.Fix_CreateReq(s, 610301);
  gw.Fix_SetString(s, 605, "100001");
  gw.Fix_SetString(s, 598, password);
  char buf[513] = {};
  // Each step runs only if the one before succeeded. Passing 512 of the 513 zeroed bytes keeps a
  // final terminator.
  const bool ok = gw.Fix_Run(s) && gw.Fix_GetCode(s) >= 0 && gw.Fix_GetToken(s, buf, 512);
  // Released before the throw, so a failed login gives its session back too.
  gw.Fix_ReleaseSession(s);
  if (!ok) throw std::runtime_error(who + ": login failed");
  return buf;
}

}  // namespace zelk::bench
