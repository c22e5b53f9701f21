// The names of the counter client library's entry points, as the stand-in exports them: every
// one the front machine's library resolves when it loads the client library.
// Thread-safety: constants.
#pragma once

namespace zelk::sim {

inline constexpr const char* kFixApiEntryPoints[] = {
    "Fix_Initialize",
    "Fix_WriteLog",
    "Fix_SetAppInfo",
    "Fix_SetDefaultInfo",
    "Fix_Connect",
    "Fix_SetAutoReconnect",
    "Fix_Close",
    "Fix_AllocateSession",
    "Fix_ReleaseSession",
    "Fix_CreateReq",
    "Fix_SetWTFS",
    "Fix_SetFBDM",
    "Fix_SetDestFBDM",
    "Fix_SetNode",
    "Fix_SetToken",
    "Fix_SetString",
    "Fix_SetLong",
    "Fix_SetDouble",
    "Fix_Encode",
    "Fix_Run",
    "Fix_AsyncRun",
    "Fix_IsReplyed",
    "Fix_GetCode",
    "Fix_GetErrMsg",
    "Fix_GetCount",
    "Fix_GetItem",
    "Fix_GetLong",
    "Fix_GetDouble",
    "Fix_GetToken",
    "Fix_AddBackupSvrAddr",
    "Fix_SetTimeOut",
    "Fix_SetGYDM",
    "Fix_Cancel",
    "Fix_HaveItem",
    "Fix_IsConnect",
    "Fix_SetConnEvent",
    "Fix_MDBSubscibeByCustomer",
    "Fix_UnSubscibeByHandle",
    "Fix_RegReplyCallFunc",
    "Fix_AddRefSession",
};

}  // namespace zelk::sim
