// The objects of the asynchronous path and the view its operations work through.
// AsyncPath is made by the asynchronous module's start-up step (the message object, the answer
// queue, the pending front requests); AsyncExecution by the execution module (the pending
// counter requests, the combined requests, the reply thread).
// Thread-safety: created and destroyed by start-up and shutdown only; the members are
// thread-safe as their own headers say; the message object is used under messageLock.
//
//   AsyncPath path(lib);
//   AsyncExecution exec(gateway, mapping, caches, clock, ids, path);
//   exec.StartReplyThread();
//   UnAsynEntryEx(exec.Context(), connNo, 301, data, len, &errBuf);
#pragma once

#include <functional>

#include "async/async_records.h"
#include "async/clock.h"
#include "async/multi_function.h"
#include "async/reply_thread.h"
#include "gateway/gateway.h"
#include "mapping/mapping_tables.h"
#include "pack/host_message.h"
#include "pack/r9sdk.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace zelk {

struct AsyncPath {
  explicit AsyncPath(const MessageLibrary& messageLibrary) : lib(messageLibrary), message(lib) {}

  const MessageLibrary lib;
  // One message object reads every submission; submissions from several host threads take
  // turns on it only while the message is read.
  platform::Mutex messageLock;
  HostMessage message GUARDED_BY(messageLock);
  TFrontAnwserQueue FrontAnwserQueue;
  TAsynMsgList AsynMsgList;  // owns the pending records
};

// What the asynchronous operations reach. Never owns anything.
struct AsyncContext {
  Gateway& g;
  const MappingTables& t;
  MappingCaches& caches;
  const Clock& clock;
  MsgIdSequence& ids;
  AsyncPath& path;
  TReqFixSessList& ReqFixSessList;
  TMultiFunctionReuestLst& MultiFunctionReuestLst;
  std::function<void()> wakeReplyThread;
};

class AsyncExecution {
 public:
  AsyncExecution(Gateway& g, const MappingTables& t, MappingCaches& caches, const Clock& clock,
                 MsgIdSequence& ids, AsyncPath& path);
  // Stops the reply thread, drops the combined requests and releases every counter request
  // still pending, its gateway session included.
  ~AsyncExecution();
  AsyncExecution(const AsyncExecution&) = delete;
  AsyncExecution& operator=(const AsyncExecution&) = delete;

  void StartReplyThread();
  const TMyThread& ReplyThread() const { return replyThread_; }
  AsyncContext& Context() { return context_; }

 private:
  TReqFixSessList ReqFixSessList;
  TMultiFunctionReuestLst MultiFunctionReuestLst;
  AsyncContext context_;
  TMyThread replyThread_;
};

}  // namespace zelk
