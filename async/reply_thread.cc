#include "async/reply_thread.h"

#include "async/async_context.h"
#include "async/reply_collection.h"
#include "log/write_log.h"
#include "platform/platform.h"

namespace zelk {

void TMyThread::Start(AsyncContext& context) {
  context_ = &context;
  thread_.Start(&TMyThread::Execute, this);
}

void TMyThread::Stop() {
  // Stop waits at most this long for a pass to end; a gateway call that hangs longer leaves
  // the thread behind rather than the host's unload.
  thread_.Stop(30000);
}

void TMyThread::Execute(void* p) {
  auto* self = static_cast<TMyThread*>(p);
  AsyncContext& c = *self->context_;
  platform::WorkerThread& t = self->thread_;
  while (!t.StopRequested()) {
    std::string step;
    try {
      // A submission files its entry before it wakes, so an entry filed after this check
      // leaves a wake behind and the wait returns at once.
      if (!RepliesOutstanding(c)) t.WaitForWake();
      if (t.StopRequested()) break;
      step = "1";
      const PassResult pass = PollReplies(c);
      self->passes_.fetch_add(1, std::memory_order_relaxed);
      step = "2";
      if (PauseAfter(pass)) platform::SleepMs(kPauseMs);
    } catch (const std::exception& e) {
      WriteLog("TMyThread.Execute线程异常:step=" + step + e.what());
      platform::SleepMs(kPauseAfterFailureMs);
    }
  }
}

}  // namespace zelk
