// The exported entry points: each one hands its call to the process's one counter.
#include <charconv>
#include <cstdio>

#include "sim/counter.h"
#include "sim/sim_api.h"

using zelk::sim::HeaderField;
using zelk::sim::TheCounter;

namespace {

// As a classic-locale stream with precision 15 writes it (printf's %.15g), without the
// stream: its set-up would be a cost of the stand-in in both sides of every benchmark.
std::string DoubleText(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

}  // namespace

// No state is kept on this side: connections and sessions are plain numbers that the counter looks
// up, so callers hold no pointers into it.
int Fix_Initialize(void) { return TheCounter().Initialize(); }
int Fix_WriteLog(int enable) { return TheCounter().WriteLog(enable); }
int Fix_SetAppInfo(const char* name, const char* version) {
  return TheCounter().SetAppInfo(name, version);
}
int Fix_SetDefaultInfo(const char* name, const char* wtfs, const char* fbdm, const char* destFbdm) {
  return TheCounter().SetDefaultInfo(name, wtfs, fbdm, destFbdm);
}
uint32_t Fix_Connect(const char* address, const char* user, const char* password, int timeoutSec) {
  return TheCounter().Connect(address, user, password, timeoutSec);
}
int Fix_SetAutoReconnect(uint32_t conn, int enable) {
  return TheCounter().SetAutoReconnect(conn, enable);
}
int Fix_Close(uint32_t conn) { return TheCounter().Close(conn); }
uint32_t Fix_AllocateSession(uint32_t conn) { return TheCounter().AllocateSession(conn); }
int Fix_ReleaseSession(uint32_t sess) { return TheCounter().ReleaseSession(sess); }
int Fix_CreateReq(uint32_t sess, int function) { return TheCounter().CreateReq(sess, function); }

// One SetHeader serves the five header setters, so each passes its own entry point's name along
// with the field it sets. The two must be kept in step when a setter is added.
int Fix_SetWTFS(uint32_t sess, const char* v) {
  return TheCounter().SetHeader("Fix_SetWTFS", HeaderField::kWtfs, sess, v);
}
int Fix_SetFBDM(uint32_t sess, const char* v) {
  return TheCounter().SetHeader("Fix_SetFBDM", HeaderField::kFbdm, sess, v);
}
int Fix_SetDestFBDM(uint32_t sess, const char* v) {
  return TheCounter().SetHeader("Fix_SetDestFBDM", HeaderField::kDestFbdm, sess, v);
}
int Fix_SetNode(uint32_t sess, const char* v) {
  return TheCounter().SetHeader("Fix_SetNode", HeaderField::kNode, sess, v);
}
int Fix_SetToken(uint32_t sess, const char* v) {
  return TheCounter().SetHeader("Fix_SetToken", HeaderField::kToken, sess, v);
}

// A null v becomes empty text here, because a std::string cannot be built from a null pointer.
int Fix_SetString(uint32_t sess, int field, const char* v) {
  return TheCounter().SetField("Fix_SetString", sess, field, v ? v : "", true);
}
// Request fields are stored as text, so the number travels in decimal: -5 becomes "-5", and that
// is what a scenario's field placeholder puts into a row.
int Fix_SetLong(uint32_t sess, int field, int32_t v) {
  return TheCounter().SetField("Fix_SetLong", sess, field, std::to_string(v), false);
}
// std::to_string would not do here: it writes six decimals, turning 0.1 into "0.100000" and
// 0.0000001 into "0.000000", where DoubleText gives "0.1" and "1e-07".
int Fix_SetDouble(uint32_t sess, int field, double v) {
  return TheCounter().SetField("Fix_SetDouble", sess, field, DoubleText(v), false);
}

int Fix_Encode(char* buf64) { return TheCounter().Encode(buf64); }
// Both ways of running share one method and differ only in the flag, which is true for the
// asynchronous call. After that one the caller asks Fix_IsReplyed; until the reply is in, the
// reading calls see the waiting code and message and no rows.
int Fix_Run(uint32_t sess) { return TheCounter().Run(sess, false); }
int Fix_AsyncRun(uint32_t sess) { return TheCounter().Run(sess, true); }
int Fix_IsReplyed(uint32_t sess, int waitMs) { return TheCounter().IsReplyed(sess, waitMs); }
int32_t Fix_GetCode(uint32_t sess) { return TheCounter().GetCode(sess); }
// Returns the caller's own buffer, as Fix_GetItem does, so nothing has to be freed.
char* Fix_GetErrMsg(uint32_t sess, char* buf, int size) {
  return TheCounter().GetErrMsg(sess, buf, size);
}
int Fix_GetCount(uint32_t sess) { return TheCounter().GetCount(sess); }
char* Fix_GetItem(uint32_t sess, int field, char* buf, int size, int row) {
  return TheCounter().GetItem(sess, field, buf, size, row);
}
int32_t Fix_GetLong(uint32_t sess, int field, int row) {
  return TheCounter().GetLong(sess, field, row);
}
double Fix_GetDouble(uint32_t sess, int field, int row) {
  return TheCounter().GetDouble(sess, field, row);
}
int Fix_GetToken(uint32_t sess, char* buf, int size) {
  return TheCounter().GetToken(sess, buf, size);
}

// #name makes the exported name itself the text handed to Unused, so the two cannot drift apart.
// The functions are defined without parameters and read none of what a caller passes.
#define FIXSIM_UNUSED(name) \
  int name(void) { return TheCounter().Unused(#name); }
// These names, "Subscibe" included, must stay spelled as in kFixApiEntryPoints: a client resolves
// them by that exact text, and the journal builds its table of known calls from the same list.
FIXSIM_UNUSED(Fix_AddBackupSvrAddr)
FIXSIM_UNUSED(Fix_SetTimeOut)
FIXSIM_UNUSED(Fix_SetGYDM)
FIXSIM_UNUSED(Fix_Cancel)
FIXSIM_UNUSED(Fix_HaveItem)
FIXSIM_UNUSED(Fix_IsConnect)
FIXSIM_UNUSED(Fix_SetConnEvent)
FIXSIM_UNUSED(Fix_MDBSubscibeByCustomer)
FIXSIM_UNUSED(Fix_UnSubscibeByHandle)
FIXSIM_UNUSED(Fix_RegReplyCallFunc)
FIXSIM_UNUSED(Fix_AddRefSession)
#undef FIXSIM_UNUSED

int FixSim_LoadScenario(const char* path) { return TheCounter().LoadScenarioFile(path); }
// Of these controls, the two loaders and the two clock calls are in the journal's table of known
// names, so their counts need no lock.
int FixSim_LoadScenarioText(const char* text) { return TheCounter().LoadScenarioText(text); }
int FixSim_Journal(char* buf, int size) { return TheCounter().CopyJournal(buf, size); }
void FixSim_ClearJournal(void) { TheCounter().ClearJournal(); }
int FixSim_OpenSessions(void) { return TheCounter().OpenSessions(); }
int FixSim_CallCount(const char* fixFunctionName) {
  return TheCounter().CallCount(fixFunctionName);
}
int FixSim_SetManualClock(int on) { return TheCounter().SetManualClock(on); }
int FixSim_AdvanceClock(int ms) { return TheCounter().AdvanceClock(ms); }
