/* i_zelk_asyn: the interface a front host uses to reach the counter through this library.
 *
 * The host loads the library by path (i_zelk_asyn.dll on Windows x86, i_zelk_asyn.so on
 * Linux x86-64) and finds its 17 exports by name; on Windows they carry the ordinals given
 * below. Each export has a function-pointer type here for the host to cast the looked-up
 * address to.
 *
 * Conventions a host must know:
 * - Calling convention: __stdcall on Windows (the callee removes the arguments; names are
 *   exported undecorated), the platform's only convention on Linux. C linkage. int is
 *   32-bit signed, pointers are those of the target.
 * - Texts: GBK (code page 936) bytes, in requests, answers, error texts and files.
 * - Answer buffers live on the C runtime heap that host and library share: the host
 *   allocates them with malloc, the library may enlarge one with realloc and then hands
 *   back its new address and capacity, the host frees it with free. On Windows both sides
 *   link the same msvcrt.dll.
 * - Errors the library does not turn into an answer are raised as C++ exceptions of a class
 *   derived from std::exception, whose what() is the message text (GBK bytes); catch them as
 *   const std::exception&. An export that raises returns no result. On Windows host and
 *   library share the C++ runtime DLLs (libstdc++-6.dll, libgcc_s_dw2-1.dll,
 *   libwinpthread-1.dll).
 * - Start-up failure: on Windows the load itself fails; on Linux the library stays loaded,
 *   failed, and every export raises the start-up message.
 * - Threads: the exports may be called from any thread; several host threads may call
 *   UniEntry at once, and a slow counter call holds up only its own caller; UnAsynEntryEx
 *   may be called from several threads at once while others poll ExecThreadFuncEx, and
 *   UniEntry runs alongside both. The library runs one thread of its
 *   own that collects the counter's replies; unloading the library stops it.
 *
 *   void *lib = dlopen("/opt/front/i_zelk_asyn.so", RTLD_NOW);
 *   UniEntryFn uniEntry = (UniEntryFn)dlsym(lib, "UniEntry");
 *   int size = 4096, len = 0;
 *   char *answer = (char *)malloc(size);
 *   int result = uniEntry(301, conn, request, requestLen, &answer, &size, &len, 0);
 *   ... the answer pack is answer[0 .. len) ...
 *   free(answer);
 */
#ifndef I_ZELK_ASYN_H_
#define I_ZELK_ASYN_H_

#include <stddef.h>
#include <stdint.h>

/* A public header stands alone, so it names the platform itself. */
#if defined(_WIN32)
#define ZELK_STDCALL __stdcall
#define ZELK_EXPORT
#else
#define ZELK_STDCALL
#define ZELK_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define ZELK_STATIC_ASSERT(condition, message) static_assert(condition, message)
extern "C" {
#else
#define ZELK_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* The connection record passed by value to AddConnect; texts are NUL-terminated inside
 * their fields, iPort is little-endian. */
#pragma pack(push, 1)
typedef struct TConnectInfo {
  char sBranchNo[1026];
  char sHost[34];
  int32_t iPort;
  char unused1[11], unused2[20], unused3[4], unused4[4];
  char sWtfs[11];
  char unused5[1], unused6[4], reserved[5];
} TConnectInfo;
#pragma pack(pop)

ZELK_STATIC_ASSERT(sizeof(TConnectInfo) == 1124, "TConnectInfo is 1124 bytes");
ZELK_STATIC_ASSERT(offsetof(TConnectInfo, sBranchNo) == 0, "branch at 0");
ZELK_STATIC_ASSERT(offsetof(TConnectInfo, sHost) == 1026, "host at 1026");
ZELK_STATIC_ASSERT(offsetof(TConnectInfo, iPort) == 1060, "port at 1060");
ZELK_STATIC_ASSERT(offsetof(TConnectInfo, unused1) == 1064, "unused texts from 1064");
ZELK_STATIC_ASSERT(offsetof(TConnectInfo, sWtfs) == 1103, "entrust mode at 1103");
ZELK_STATIC_ASSERT(offsetof(TConnectInfo, unused5) == 1114, "unused bytes from 1114");

/* The exports, by ordinal. */

/* @1: submits an asynchronous request carried in a host message; 0 accepted (or not a
 * request and dropped), -59 the customer login failed, -61 not connected or not sent. On
 * -59, -61 and before raising, *ErrBuf (at least 256 bytes) receives the error text. */
typedef int(ZELK_STDCALL* UnAsynEntryExFn)(int ConnNo, int FrontFuncNo, void* Data, int DataLen,
                                           char** ErrBuf, int, int);
/* @2: hands one finished asynchronous answer (or a time-out answer) to the polling thread:
 * 0 an answer was written to *AnsBuf (*AnsSize: capacity in, length out), 1 none. */
typedef int(ZELK_STDCALL* ExecThreadFuncExFn)(int, void** ReqData, char** AnsBuf, int* ReqDataLen,
                                              int* ErrNo, int* AnsSize, int* PendingCount);
/* The eleven exports kept for old hosts: each ignores its arguments and raises a message
 * saying which function is not supported or which configuration it expects. */
typedef void(ZELK_STDCALL* LegacyExportFn)(int, int, int, int, int, int, int);
/* @3 */ typedef LegacyExportFn GetStockHolderFn;
/* @4 */ typedef LegacyExportFn GetFundInfoFn;
/* @5 */ typedef LegacyExportFn GetHisCurrentsInfoFn;
/* @6 */ typedef LegacyExportFn GetCurrentsInfoFn;
/* @7 */ typedef LegacyExportFn GetBusinessInfoFn;
/* @8 */ typedef LegacyExportFn GetStockInfoFn;
/* @9 */ typedef LegacyExportFn GetRealInfoFn;
/* @10 */ typedef LegacyExportFn GetEntrustInfoFn;
/* @11 */ typedef LegacyExportFn WithdrawFn;
/* @12 */ typedef LegacyExportFn EntrustFn;
/* @13 */ typedef LegacyExportFn SetPasswordFn;
/* @14: runs one request synchronously; 0 or a negative result, the answer (or the
 * "error_no"/"error_info" error answer) in *AnsBuf, *AnsSize its capacity, *AnsLen its
 * length. */
typedef int(ZELK_STDCALL* UniEntryFn)(int FrontFuncNo, int ConnNo, void* Data, int DataLen,
                                      char** AnsBuf, int* AnsSize, int* AnsLen, int);
/* @15: closes a connection and frees its number; always 0. */
typedef int(ZELK_STDCALL* DelConnectFn)(int ConnNo);
/* @16: runs a test function on a connection; 0 success, -1 failure. */
typedef int(ZELK_STDCALL* TestConnectFn)(int ConnNo);
/* @17: opens a connection; returns its number (0 or more), raises on failure. */
typedef int(ZELK_STDCALL* AddConnectFn)(TConnectInfo Info);

ZELK_EXPORT int ZELK_STDCALL UnAsynEntryEx(int ConnNo, int FrontFuncNo, void* Data, int DataLen,
                                           char** ErrBuf, int, int);
ZELK_EXPORT int ZELK_STDCALL ExecThreadFuncEx(int, void** ReqData, char** AnsBuf, int* ReqDataLen,
                                              int* ErrNo, int* AnsSize, int* PendingCount);
ZELK_EXPORT void ZELK_STDCALL GetStockHolder(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL GetFundInfo(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL GetHisCurrentsInfo(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL GetCurrentsInfo(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL GetBusinessInfo(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL GetStockInfo(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL GetRealInfo(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL GetEntrustInfo(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL Withdraw(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL Entrust(int, int, int, int, int, int, int);
ZELK_EXPORT void ZELK_STDCALL SetPassword(int, int, int, int, int, int, int);
ZELK_EXPORT int ZELK_STDCALL UniEntry(int FrontFuncNo, int ConnNo, void* Data, int DataLen,
                                      char** AnsBuf, int* AnsSize, int* AnsLen, int);
ZELK_EXPORT int ZELK_STDCALL DelConnect(int ConnNo);
ZELK_EXPORT int ZELK_STDCALL TestConnect(int ConnNo);
ZELK_EXPORT int ZELK_STDCALL AddConnect(TConnectInfo Info);

#ifdef __cplusplus
}
#endif

#endif /* I_ZELK_ASYN_H_ */
