// Delivery to the host's polling thread (ExecThreadFuncEx): one queued reply turned into the
// front answer of its pending request, or an error answer; with nothing queued, the time-out
// answer of the oldest pending request once it has waited more than 30 s.
// Thread-safety: any polling thread, alongside submissions and the reply thread; the queue's
// and the pending list's locks are never held together.
#pragma once

#include <cstdint>
#include <string>

#include "async/async_context.h"

namespace zelk {

constexpr double kAsynTimeOutSeconds = 30;
constexpr int kMaxPutBacks = 10;

// 0 when an answer (normal, error or time-out) was written, 1 when none. Raises
// "ExecThreadFuncEx，step:" + step + "," + text for failures of the system.
int ExecThreadFuncEx(AsyncContext& c, void** reqData, char** ansBuf, int32_t* reqDataLen,
                     int32_t* errNo, int32_t* ansSize, int32_t* pendingCount);

// Writes the front answer of a data reply into the host's buffer. False, with the failure's
// text, when it could not; the host's buffer may then hold part of an answer.
bool DealAnswerForAsyn(AsyncContext& c, char** ansBuf, int32_t* ansSize, TAsynPackMsg& rec,
                       TAsynAnsMsg& reply, std::string& failure);

// Writes the "error_no"/"error_info" answer with the message library's packer.
void PackAsynError(AsyncContext& c, char** ansBuf, int32_t* ansSize, int32_t code,
                   const std::string& text);

bool CheckAsynTimeOut(const AsyncContext& c, const TAsynPackMsg& rec);

// The load figure: pending front requests + queued replies + pending counter requests.
int32_t PendingLoad(AsyncContext& c);
// The same with the pending front requests already counted.
int32_t PendingLoad(AsyncContext& c, int front);

}  // namespace zelk
