/*
 * Makes the records that travel the asynchronous path. A front request gets its number here from
 * the shared sequence, and a reply posted later names its request by such a number. Both posting
 * functions hand a finished record over to the queue and keep nothing of it.
 */
#include "async/async_records.h"

#include <cstring>

namespace zelk {

int32_t MsgIdSequence::NextMsgID() {
  platform::MutexLock hold(&mu_);
  ++last_;
  // The test for 0 covers the unsigned counter wrapping from 0xFFFFFFFF, so 0 is never handed out.
  if (last_ == 0 || last_ > MsgIDMax) last_ = 1;
  return static_cast<int32_t>(last_);
}

void MsgIdSequence::SetLast(uint32_t last) {
  platform::MutexLock hold(&mu_);
  last_ = last;
}

std::unique_ptr<TAsynPackMsg> NewAsynPackMsg(MsgIdSequence& ids, void* data, int32_t dataLen) {
  auto rec = std::make_unique<TAsynPackMsg>();
  rec->ReqData = data;
  rec->ReqDataLen = dataLen;
  rec->MsgID = ids.NextMsgID();
  return rec;
}

void PostAsynAnswer(TFrontAnwserQueue& queue, int32_t msgId, int32_t code, const char* data,
                    int32_t dataLen) {
  auto reply = std::make_unique<TAsynAnsMsg>();
  reply->MsgID = msgId;
  reply->Code = code;
  reply->DataLen = dataLen;
  if (dataLen > 0) {
    reply->Data.assign(data, static_cast<size_t>(dataLen));
  } else {
    if (reply->Code == 0) reply->Code = -61;
    if (data) reply->Data.assign(data, std::strlen(data));
  }
  queue.Push(std::move(reply));
}

void PostAsynAnswer(TFrontAnwserQueue& queue, int32_t msgId, std::string&& data) {
  // An answer without bytes becomes an error with code -61, through the overload above.
  if (data.empty()) {
    PostAsynAnswer(queue, msgId, 0, "", 0);
    return;
  }
  auto reply = std::make_unique<TAsynAnsMsg>();
  reply->MsgID = msgId;
  reply->DataLen = static_cast<int32_t>(data.size());
  reply->Data = std::move(data);
  queue.Push(std::move(reply));
}

}  // namespace zelk
