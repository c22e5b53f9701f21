/*
 * Hands the host one answer per call. ExecThreadFuncEx pops a reply, extracts the pending request
 * with the same message number and writes either the translated answer or an error pack through
 * CopyToHost. Only when the queue is empty does it look at the first pending request for a
 * time-out and report the load. Extracting the request under the list's lock makes one polling
 * thread its owner, so a request is answered once.
 */
#include "async/delivery.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/error.h"
#include "log/write_log.h"
#include "mapping/answer_assembly.h"
#include "mapping/mapping_file.h"
#include "pack/host_message.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "platform/platform.h"

namespace zelk {

namespace {

std::string Address(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Copies an answer into the host's buffer, enlarging it through the shared C heap.
void CopyToHost(char** ansBuf, int32_t* ansSize, const char* bytes, int32_t length) {
  // On entry *ansSize is the buffer's capacity, on return the answer's length: a 16-byte buffer
  // given 40 bytes is enlarged and reports 40. If realloc fails, the old block and both arguments
  // stay as they were.
  if (length > *ansSize) {
    void* grown = std::realloc(*ansBuf, static_cast<size_t>(length));
    if (!grown) throw std::bad_alloc();
    *ansBuf = static_cast<char*>(grown);
  }
  *ansSize = length;
  // An empty answer may come with a null buffer, which memcpy must not be given even for zero
  // bytes.
  if (length > 0) std::memcpy(*ansBuf, bytes, static_cast<size_t>(length));
}

int PendingRequests(AsyncContext& c) {
  ListGuard<TAsynMsgList> g(c.path.AsynMsgList);
  return c.path.AsynMsgList.Count();
}

}  // namespace

int32_t PendingLoad(AsyncContext& c) { return PendingLoad(c, PendingRequests(c)); }

// The three counts are read one after another under separate locks, so the sum is an estimate
// while other threads work. A front request still waiting on one counter request counts as 2.
int32_t PendingLoad(AsyncContext& c, int front) {
  const int queued = static_cast<int>(c.path.FrontAnwserQueue.Count());
  int counter = 0;
  {
    ListGuard<TReqFixSessList> g(c.ReqFixSessList);
    counter = c.ReqFixSessList.Count();
  }
  return front + queued + counter;
}

bool CheckAsynTimeOut(const AsyncContext& c, const TAsynPackMsg& rec) {
  // Strictly more: a request exactly 30 s old still waits.
  return ElapsedSeconds(rec.SubmitTime, c.clock.Now()) > kAsynTimeOutSeconds;
}

void PackAsynError(AsyncContext& c, char** ansBuf, int32_t* ansSize, int32_t code,
                   const std::string& text) {
  // A 0x01 inside a counter's text would end the value early and leave an unreadable pack.
  std::string info = text;
  std::replace(info.begin(), info.end(), '\x01', ' ');
  HostPacker packer(c.path.lib, 1);
  packer.StartPacking();
  packer.DeclareColumn("error_no", 'S', 255, 4);
  packer.DeclareColumn("error_info", 'S', 255, 4);
  // The values carry no column names, so they must be put in the order the columns were declared.
  packer.PutInteger(code);
  packer.PutText(info);
  packer.FinishPacking();
  const std::string pack = packer.TakePackedBytes();
  CopyToHost(ansBuf, ansSize, pack.data(), static_cast<int32_t>(pack.size()));
}

bool DealAnswerForAsyn(AsyncContext& c, char** ansBuf, int32_t* ansSize, TAsynPackMsg& rec,
                       TAsynAnsMsg& reply, std::string& failure) {
  std::string step;
  try {
    TUnpack reader(false);
    TPack writer(true);
    step = "2";
    // The map is chosen by the pair of front function and counter function, both taken from the
    // pending request.
    const FieldMap* map = GetFieldMap(c.t, c.caches, rec.FrontFuncNo, rec.CounterFuncId, true);
    if (!map || map->Empty()) {
      // As on the synchronous path: nothing to translate, an empty answer.
      *ansSize = 0;
      return true;
    }
    step = "3";
    step = "4";
    reader.Open(&reply.Data[0], reply.DataLen);
    step = "5";
    DealAnswerPack(c.t, rec.Request, reader, writer, *map, rec.FrontFuncNo);
    step = "6";
    // The translation goes into the writer's own memory, so a failure before this copy leaves the
    // host's buffer and size untouched.
    CopyToHost(ansBuf, ansSize, writer.Buffer(), writer.Position());
    step = "9";
    return true;
  } catch (const std::exception& e) {
    WriteLog("DealAnswerForAsyn,sStep=" + step + "异常信息:" + e.what());
    failure = e.what();
    return false;
  }
}

int ExecThreadFuncEx(AsyncContext& c, void** reqData, char** ansBuf, int32_t* reqDataLen,
                     int32_t* errNo, int32_t* ansSize, int32_t* pendingCount) {
  // Checked before the pop, so a refused call leaves the reply in the queue.
  if (!reqData || !ansBuf || !reqDataLen || !errNo || !ansSize || !pendingCount)
    throw Error("ExecThreadFuncEx，step:,argument missing");
  std::string step;
  int result = 1;
  *reqDataLen = 0;
  try {
    std::unique_ptr<TAsynAnsMsg> reply = c.path.FrontAnwserQueue.Pop();
    if (reply) {
      step = "1";
      std::unique_ptr<TAsynPackMsg> rec;
      // Made before the list is locked: submissions wait on that lock.
      std::string found = "1.0:" + Address(reply.get()) + ",iMSGID:" + std::to_string(reply->MsgID);
      {
        ListGuard<TAsynMsgList> g(c.path.AsynMsgList);
        // Swapping moves the prepared text in without allocating under the lock.
        step.swap(found);
        rec = c.path.AsynMsgList.Extract(static_cast<int64_t>(reply->MsgID));
        if (rec) {
          step = "1.01";
          step = "1.02";
        } else {
          WriteLog("FrontAnwserQueue. 未找到,MSGID[" + std::to_string(reply->MsgID) + "]" +
                   std::to_string(c.path.AsynMsgList.Count()));
          step = "1.02";
        }
      }
      if (rec && reply->Code != 0) {
        step = "1.1";
        step = "1.1.1";
        // The reply's code goes both into the pack and into *errNo, and its Data is the error text
        // here, not a pack.
        PackAsynError(c, ansBuf, ansSize, reply->Code, "消息返回:" + reply->Data);
        *reqData = rec->ReqData;
        *errNo = reply->Code;
        *reqDataLen = rec->ReqDataLen;
        step = "1.1.2";
        rec.reset();
        reply.reset();
        result = 0;
      } else if (rec) {
        step = "1.2.1,MSGID:" + std::to_string(reply->MsgID);
        step = "1.2.2.0" + std::to_string(reply->MsgID);
        std::string failure;
        if (DealAnswerForAsyn(c, ansBuf, ansSize, *rec, *reply, failure)) {
          step = "1.2.2.1";
          *errNo = 0;
        } else {
          // The host learns that the answer failed instead of taking what was written.
          PackAsynError(c, ansBuf, ansSize, -61, failure);
          *errNo = -61;
        }
        step = "1.2.2";
        *reqData = rec->ReqData;
        *reqDataLen = rec->ReqDataLen;
        step = "1.2.21";
        rec.reset();
        step = "1.2.23";
        step = "1.30";
        reply.reset();
        result = 0;
      } else if (reply->PollCount >= kMaxPutBacks) {
        // PollCount is 0 to 9 on the first ten pops, which put the reply back; the eleventh finds
        // 10 and ends here. Not pushing it again frees it on return.
        WriteLog("未找到原请求数据，释放应答数据MSDID[" + std::to_string(reply->MsgID) +
                 "]add:" + Address(reply.get()) + "-" + Address(reply->Data.data()));
      } else {
        // With few others queued, the same reply would come round at once and use up its
        // put-backs, so the pass pauses briefly to give its request time to be filed.
        if (c.path.FrontAnwserQueue.Count() <= 5) platform::SleepMs(1);
        // Number and count are taken before the push, after which another thread may own or free
        // the reply.
        const int32_t msgId = reply->MsgID;
        const int polls = ++reply->PollCount;
        c.path.FrontAnwserQueue.Push(std::move(reply));
        WriteLog("重新添加:MSGID[" + std::to_string(msgId) + "]已轮询次数：" +
                 std::to_string(polls));
      }
      // A pass that popped a reply ends here without looking at time-outs or writing
      // *pendingCount.
      return result;
    }

    step = "2";
    int front = 0;  // pending front requests, counted while the list is locked anyway
    {
      ListGuard<TAsynMsgList> g(c.path.AsynMsgList);
      TAsynMsgList& list = c.path.AsynMsgList;
      if (list.Count() > 0) {
        step = "2.1";
        // Only the first entry is examined, so one call times out at most one request and later
        // entries wait behind it.
        TAsynMsgList::Node* first = list.Items(0);
        TAsynPackMsg* rec = first->Data;
        if (CheckAsynTimeOut(c, *rec)) {
          step = "2.1.1";
          const int64_t key = first->Key_;
          const std::string pending = std::to_string(list.Count());
          // The pack says -9990 while *errNo is set to -61. The count in the text is taken before
          // the removal and includes this request.
          PackAsynError(c, ansBuf, ansSize, -9990,
                        "[前置机超时处理],ID[" + std::to_string(rec->MsgID) +
                            "]可能原因该消息柜台长时间未返回！" + pending);
          step = "2.1.2";
          WriteLog("[超时处理] [" + Address(rec) + "]SendID[" + std::to_string(rec->SendID) +
                   "],msgid[" + std::to_string(rec->MsgID) + "]]key :" + std::to_string(key) +
                   ",可能原因该消息柜台长时间未返回！" + pending);
          *reqData = rec->ReqData;
          step = "2.1.3";
          *reqDataLen = rec->ReqDataLen;
          step = "2.2";
          const int32_t msgId = rec->MsgID;
          // Everything the host needs has been copied from the record by now; doomed owns it and
          // frees it below.
          std::unique_ptr<TAsynPackMsg> doomed = list.Extract(key);
          if (doomed) WriteLog("[前置机超时处理B],ID[" + std::to_string(msgId) + "]！");
          step = "2.3";
          doomed.reset();
          *errNo = -61;
          result = 0;
        }
      }
      // Counted after the removal, so a request just timed out is no longer part of the load.
      front = list.Count();
    }
    step = "6";
    *pendingCount = PendingLoad(c, front);
    return result;
  } catch (const std::exception& e) {
    // The step reached becomes part of the message, which tells how far the pass got.
    const std::string text = "ExecThreadFuncEx，step:" + step + "," + e.what();
    WriteLog(text);
    throw Error(text);
  }
}

}  // namespace zelk
