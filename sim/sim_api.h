// C entry points of the simulated counter client library (libFixApi.so / FixApi.dll) and the
// FixSim_ calls that tests use to drive and inspect it.
// Thread-safe: every function may be called from any thread; calls on different sessions
// seldom wait for each other, and the latency of Fix_Run and the wait of Fix_IsReplyed are
// spent holding no lock.
//
//   uint32_t conn = Fix_Connect("127.0.0.1@9100/tcp", "user", "pwd", 30);
//   uint32_t sess = Fix_AllocateSession(conn);
//   Fix_CreateReq(sess, 601012);
//   if (Fix_Run(sess) && Fix_GetCode(sess) >= 0) { ... Fix_GetItem(sess, 605, buf, 36, 0) ... }
//   Fix_ReleaseSession(sess);
#pragma once

#include <stdint.h>

#ifdef _WIN32
#define FIXSIM_API extern "C" __declspec(dllexport)
#define FIXSIM_CALL __cdecl
#else
#define FIXSIM_API extern "C" __attribute__((visibility("default")))
#define FIXSIM_CALL
#endif

// Counter client library. Booleans are int (non-zero = true); handles and sessions 0 = none.
FIXSIM_API int FIXSIM_CALL Fix_Initialize(void);
FIXSIM_API int FIXSIM_CALL Fix_WriteLog(int enable);
FIXSIM_API int FIXSIM_CALL Fix_SetAppInfo(const char* name, const char* version);
FIXSIM_API int FIXSIM_CALL Fix_SetDefaultInfo(const char* name, const char* wtfs, const char* fbdm,
                                              const char* destFbdm);
FIXSIM_API uint32_t FIXSIM_CALL Fix_Connect(const char* address, const char* user,
                                            const char* password, int timeoutSec);
FIXSIM_API int FIXSIM_CALL Fix_SetAutoReconnect(uint32_t conn, int enable);
FIXSIM_API int FIXSIM_CALL Fix_Close(uint32_t conn);
FIXSIM_API uint32_t FIXSIM_CALL Fix_AllocateSession(uint32_t conn);
FIXSIM_API int FIXSIM_CALL Fix_ReleaseSession(uint32_t sess);
FIXSIM_API int FIXSIM_CALL Fix_CreateReq(uint32_t sess, int function);
FIXSIM_API int FIXSIM_CALL Fix_SetWTFS(uint32_t sess, const char* v);
FIXSIM_API int FIXSIM_CALL Fix_SetFBDM(uint32_t sess, const char* v);
FIXSIM_API int FIXSIM_CALL Fix_SetDestFBDM(uint32_t sess, const char* v);
FIXSIM_API int FIXSIM_CALL Fix_SetNode(uint32_t sess, const char* v);
FIXSIM_API int FIXSIM_CALL Fix_SetToken(uint32_t sess, const char* v);
FIXSIM_API int FIXSIM_CALL Fix_SetString(uint32_t sess, int field, const char* v);
FIXSIM_API int FIXSIM_CALL Fix_SetLong(uint32_t sess, int field, int32_t v);
FIXSIM_API int FIXSIM_CALL Fix_SetDouble(uint32_t sess, int field, double v);
FIXSIM_API int FIXSIM_CALL Fix_Encode(char* buf64);
FIXSIM_API int FIXSIM_CALL Fix_Run(uint32_t sess);
FIXSIM_API int FIXSIM_CALL Fix_AsyncRun(uint32_t sess);
FIXSIM_API int FIXSIM_CALL Fix_IsReplyed(uint32_t sess, int waitMs);
FIXSIM_API int32_t FIXSIM_CALL Fix_GetCode(uint32_t sess);
FIXSIM_API char* FIXSIM_CALL Fix_GetErrMsg(uint32_t sess, char* buf, int size);
FIXSIM_API int FIXSIM_CALL Fix_GetCount(uint32_t sess);
FIXSIM_API char* FIXSIM_CALL Fix_GetItem(uint32_t sess, int field, char* buf, int size, int row);
FIXSIM_API int32_t FIXSIM_CALL Fix_GetLong(uint32_t sess, int field, int row);
FIXSIM_API double FIXSIM_CALL Fix_GetDouble(uint32_t sess, int field, int row);
FIXSIM_API int FIXSIM_CALL Fix_GetToken(uint32_t sess, char* buf, int size);

// Present so that a caller resolving them finds them; they only journal the call and return 0.
FIXSIM_API int FIXSIM_CALL Fix_AddBackupSvrAddr(void);
FIXSIM_API int FIXSIM_CALL Fix_SetTimeOut(void);
FIXSIM_API int FIXSIM_CALL Fix_SetGYDM(void);
FIXSIM_API int FIXSIM_CALL Fix_Cancel(void);
FIXSIM_API int FIXSIM_CALL Fix_HaveItem(void);
FIXSIM_API int FIXSIM_CALL Fix_IsConnect(void);
FIXSIM_API int FIXSIM_CALL Fix_SetConnEvent(void);
FIXSIM_API int FIXSIM_CALL Fix_MDBSubscibeByCustomer(void);
FIXSIM_API int FIXSIM_CALL Fix_UnSubscibeByHandle(void);
FIXSIM_API int FIXSIM_CALL Fix_RegReplyCallFunc(void);
FIXSIM_API int FIXSIM_CALL Fix_AddRefSession(void);

// Test controls. Replace the counter's scenario (1 = loaded; 0 = rejected, the old one stays
// and the journal says why). A null or empty path goes back to the default source
// (ZELK_SIM_SCENARIO, else FixApi.scenario beside this library).
FIXSIM_API int FIXSIM_CALL FixSim_LoadScenario(const char* path);
FIXSIM_API int FIXSIM_CALL FixSim_LoadScenarioText(const char* text);
// Copies the journal into buf (cut to size - 1 bytes, zero-terminated); returns its full length.
FIXSIM_API int FIXSIM_CALL FixSim_Journal(char* buf, int size);
// Empties the journal and the call counts.
FIXSIM_API void FIXSIM_CALL FixSim_ClearJournal(void);
// Sessions allocated and not yet released.
FIXSIM_API int FIXSIM_CALL FixSim_OpenSessions(void);
// Calls of one entry point ("Fix_Run") since the journal was last cleared.
FIXSIM_API int FIXSIM_CALL FixSim_CallCount(const char* fixFunctionName);
// The counter's clock, which times reply delays, Fix_IsReplyed waits and Fix_Run latency.
// on = 1 stops it at its current time, from where only FixSim_AdvanceClock moves it; on = 0
// lets it run on with the real time from there. Returns 1 when it was manual before.
FIXSIM_API int FIXSIM_CALL FixSim_SetManualClock(int on);
// Moves the manual clock ms milliseconds on and wakes the calls waiting for it; 1 = moved,
// 0 = refused (the clock is not manual, or ms is negative).
FIXSIM_API int FIXSIM_CALL FixSim_AdvanceClock(int ms);
