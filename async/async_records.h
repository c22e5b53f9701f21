// The records of the asynchronous path: the front request (TAsynPackMsg) with the message
// number sequence it draws from, the counter request awaiting its reply (TReqFixSess), the
// reply on its way to the host (TAsynAnsMsg), and the three registries that hold them.
// Thread-safety: NextMsgID and the queue lock themselves; a record belongs to one owner at a
// time; AsynMsgList and ReqFixSessList are used under their own lock (ListGuard).
//
//   MsgIdSequence ids;
//   std::unique_ptr<TAsynPackMsg> rec = NewAsynPackMsg(ids, data, len);
//   PostAsynAnswer(queue, rec->MsgID, -60, "无查询结果", 0);
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "common/order_list.h"
#include "pack/unpack.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace zelk {

// NextMsgID: 1, 2, ... MsgIDMax, then 1 again. Numbers never leave the library.
class MsgIdSequence {
 public:
  static constexpr uint32_t MsgIDMax = 268435455;

  int32_t NextMsgID() EXCLUDES(mu_);
  // The number drawn last, so the next one follows it (tests of the wrap).
  void SetLast(uint32_t last) EXCLUDES(mu_);

 private:
  platform::Mutex mu_;
  uint32_t last_ GUARDED_BY(mu_) = 0;
};

// One submitted front request.
struct TAsynPackMsg {
  int32_t ReqDataLen = 0;
  void* ReqData = nullptr;  // the host's request address, handed back with the answer only
  int32_t FrontFuncNo = 0;
  double SubmitTime = 0;
  int32_t MsgID = 0;
  char Token[256] = {};
  int32_t ErrCode = 0;
  char ErrText[256] = {};
  TUnpack Request{true};  // owns a copy of the front pack
  char CounterFuncId[21] = {};
  int32_t SendID = 0;
};

// A zero-filled record with the host's request and the next message number.
std::unique_ptr<TAsynPackMsg> NewAsynPackMsg(MsgIdSequence& ids, void* data, int32_t dataLen);

// One counter request sent with the gateway's asynchronous run.
struct TReqFixSess {
  uint32_t Session = 0;
  int32_t MsgID = 0;  // the front request's, or a combined request's own counter number
  int32_t iKwFunNo = 0;
  char CounterFuncId[20] = {};
  double SendTime = 0;
};

// One reply or error on its way to the host.
struct TAsynAnsMsg {
  int32_t MsgID = 0;
  int32_t Code = 0;     // 0: an answer with data; otherwise the (negative) error number
  int32_t DataLen = 0;  // bytes of an answer; 0 for an error
  std::string Data;     // the answer's bytes, or the error text
  uint8_t PollCount = 0;
};

// Both are filed in rising key order and mostly leave oldest first: nodes kept in a deque.
using TAsynMsgList = TSortedList<int64_t, TAsynPackMsg, std::deque>;  // key: MsgID, sign-extended
using TReqFixSessList =
    TSortedList<int64_t, TReqFixSess, std::deque>;  // key: Session, zero-extended
using TFrontAnwserQueue = TMyQueue<TAsynAnsMsg>;

// Queues a reply: dataLen > 0 copies that many bytes; otherwise an error whose text is the
// zero-terminated text at data (code 0 becomes -61).
void PostAsynAnswer(TFrontAnwserQueue& queue, int32_t msgId, int32_t code, const char* data,
                    int32_t dataLen);
// Queues an answer with data (code 0) whose bytes are taken over, not copied.
void PostAsynAnswer(TFrontAnwserQueue& queue, int32_t msgId, std::string&& data);

}  // namespace zelk
