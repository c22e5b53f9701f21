// The reply collection against the counter stand-in, with the clock in the test's hand: what
// each kind of reply becomes, when the limits give up, and the reply thread that runs passes.
#include "async/reply_collection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "async/async_test_support.h"

namespace zelk::async_test {
namespace {

// Helpers over the queue of front answers. Queued takes answers out while NothingQueued only
// counts them, so a test can check between passes that nothing came without disturbing what a
// later check reads.
class ReplyCollection : public AsyncTest {
 protected:
  // The one reply queued, or a reply with MsgID -1 when none.
  TAsynAnsMsg Queued() {
    // The second Pop must find the queue empty, so a request answered twice fails here in
    // whichever test calls this.
    std::unique_ptr<TAsynAnsMsg> r = path->FrontAnwserQueue.Pop();
    EXPECT_FALSE(path->FrontAnwserQueue.Pop()) << "one reply at most";
    if (!r) {
      TAsynAnsMsg none;
      // No answer gives -1 instead of a null dereference, so the caller's own expectations fail
      // with readable values.
      none.MsgID = -1;
      return none;
    }
    return std::move(*r);
  }
  bool NothingQueued() { return path->FrontAnwserQueue.Count() == 0; }
};

TEST_F(ReplyCollection, ReplyWithRowsIsQueuedAsItsIntermediateAnswer) {
  testkit::LogCapture log;
  ASSERT_EQ(Submit(414, kOrder).result, 0);
  Poll();
  TAsynAnsMsg r = Queued();
  EXPECT_EQ(r.MsgID, 1);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(Parse(r.Data).rows, (std::vector<std::vector<std::string>>{{"r0"}, {"r1"}, {"r2"}}));
  EXPECT_EQ(PendingCounter(), 0);
  EXPECT_EQ(Counter::Get().OpenSessions(), 0);
  EXPECT_EQ(log.Count("MsgID[1][414]_700023,异步返回结果数:3"), 1);
}

// The clock reads 1, 3.999 and then exactly 4 s after the submission. The grace therefore counts
// from the submission, not from the first empty reply seen at 1 s, and reaching the limit is
// enough to end it.
TEST_F(ReplyCollection, ReplyWithoutRowsWaitsOutTheGracePeriod) {
  testkit::LogCapture log;
  ASSERT_EQ(Submit(403, kOrder).result, 0);
  clock.Advance(1);
  Poll();
  EXPECT_TRUE(NothingQueued());
  EXPECT_EQ(PendingCounter(), 1);
  clock.Advance(2.999);
  Poll();
  EXPECT_TRUE(NothingQueued());
  clock.Advance(0.001);
  Poll();
  TAsynAnsMsg r = Queued();
  EXPECT_EQ(r.Code, -60);
  EXPECT_EQ(r.Data, "无查询结果");
  EXPECT_EQ(PendingCounter(), 0);
  EXPECT_EQ(log.Count("MsgID[1][403]_700012柜台没有返回数据"), 1);
}

// At 29.999 s the entry still holds its session; at 30 s exactly it is answered with -61 and the
// session goes back in the same pass.
TEST_F(ReplyCollection, RequestWithoutReplyIsGivenUpAfterThirtySeconds) {
  ASSERT_EQ(Submit(410, kOrder).result, 0);
  clock.Advance(29.999);
  Poll();
  EXPECT_TRUE(NothingQueued());
  EXPECT_EQ(Counter::Get().OpenSessions(), 1);
  clock.Advance(0.001);
  Poll();
  TAsynAnsMsg r = Queued();
  EXPECT_EQ(r.Code, -61);
  EXPECT_EQ(r.Data, "Fix_IsReplyed应答错误,柜台数据未准备就绪");
  EXPECT_EQ(Counter::Get().OpenSessions(), 0);
  EXPECT_EQ(PendingCounter(), 0);
}

// Both failures reach the front as -61 and differ only in the text; the counter's own code, -12
// for 404, appears in the log alone.
TEST_F(ReplyCollection, FailedCallAndMissingAnswerFieldListBecomeErrors) {
  struct Case {
    int func;
    std::string text;
    std::string log;
  };
  const Case cases[] = {
      {404, "insufficient funds",
       "MsgID[1][404]_700013,通信或业务失败!lRetCode[-12]ErrMsg[insufficient funds]"},
      {405, "柜台的应答字段未配置", "MsgID[1][405]_700014 收包错误Error[-61]柜台的应答字段未配置"},
  };
  for (const Case& c : cases) {
    // A fresh start for each case, which is why both expected log lines carry MsgID 1.
    Start("");
    testkit::LogCapture log;
    ASSERT_EQ(Submit(c.func, kOrder).result, 0);
    Poll();
    TAsynAnsMsg r = Queued();
    EXPECT_EQ(r.Code, -61) << c.func;
    EXPECT_EQ(r.Data, c.text) << c.func;
    EXPECT_EQ(Counter::Get().OpenSessions(), 0) << c.func;
    EXPECT_EQ(log.Count(c.log), 1) << c.func;
  }
}

int32_t FailingCode(uint32_t) { return -5; }

// A negative code does not end the wait: the entry stays, nothing is queued, and two passes write
// two log lines.
TEST_F(ReplyCollection, NegativeCodeWhileWaitingIsLoggedInEveryPass) {
  ASSERT_EQ(Submit(410, kOrder).result, 0);
  gateway->api.Fix_GetCode = &FailingCode;
  testkit::LogCapture log;
  Poll();
  Poll();
  EXPECT_TRUE(NothingQueued());
  EXPECT_EQ(log.Count("MsgID[1][410]_700020,Fix_IsReplyed失败!lRetCode[-5]errMsg["), 2);
}

int ThrowingCount(uint32_t) { throw std::runtime_error("boom"); }

// The first entry visited raises and ends the pass. It has already left the list with its session
// released, so of two entries and two sessions one of each remains.
TEST_F(ReplyCollection, FailureInsideAPassReleasesTheEntryAndPostsNothing) {
  ASSERT_EQ(Submit(414, kOrder).result, 0);
  ASSERT_EQ(Submit(414, kOrder).result, 0);
  gateway->api.Fix_GetCount = &ThrowingCount;
  try {
    Poll();
    ADD_FAILURE() << "nothing raised";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "柜台返回数据异常:step=7,boom");
  }
  EXPECT_TRUE(NothingQueued());
  EXPECT_EQ(PendingCounter(), 1) << "the entry not yet visited waits for the next pass";
  EXPECT_EQ(Counter::Get().OpenSessions(), 1);
}

TEST_F(ReplyCollection, ReplyThreadCollectsWithoutBeingAskedAndRestsWhenIdle) {
  exec->StartReplyThread();
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Submit(414, kOrder).result, 0);
  for (int i = 0; i < 5000 && path->FrontAnwserQueue.Count() < 50; ++i) platform::SleepMs(1);
  EXPECT_EQ(path->FrontAnwserQueue.Count(), 50u);
  // An answer can be queued before its entry has left the list, so the full queue alone does not
  // show that the thread is done.
  for (int i = 0; i < 1000 && PendingCounter() > 0; ++i) platform::SleepMs(1);
  platform::SleepMs(20);  // the last pass ends
  const uint64_t passes = exec->ReplyThread().Passes();
  platform::SleepMs(100);
  // One extra pass is allowed for a wake left over from a submission already collected. A thread
  // that kept polling every 2 ms would make dozens in these 100 ms.
  EXPECT_LE(exec->ReplyThread().Passes(), passes + 1) << "passes go on with nothing to do";
  ASSERT_EQ(Submit(414, kOrder).result, 0);  // a wake after rest
  for (int i = 0; i < 5000 && path->FrontAnwserQueue.Count() < 51; ++i) platform::SleepMs(1);
  EXPECT_EQ(path->FrontAnwserQueue.Count(), 51u);
}

// The line joins two prefixes: step=1 from Execute, step=7 from PollReplies. It appears once
// because the failing entry is gone before the next pass.
TEST_F(ReplyCollection, ReplyThreadLogsAFailedPassAndGoesOn) {
  ASSERT_EQ(Submit(414, kOrder).result, 0);
  gateway->api.Fix_GetCount = &ThrowingCount;
  testkit::LogCapture log;
  exec->StartReplyThread();
  for (int i = 0; i < 5000 && PendingCounter() > 0; ++i) platform::SleepMs(1);
  // The entry leaves the list before Execute writes its log line, so the thread is stopped first
  // and the count taken afterwards.
  exec.reset();
  EXPECT_EQ(log.Count("TMyThread.Execute线程异常:step=1柜台返回数据异常:step=7,boom"), 1);
}

// Function 410 gets no reply and the test's clock stands still, so only the shutdown can release
// these three sessions.
TEST_F(ReplyCollection, StoppingReleasesWhatIsStillOutstanding) {
  exec->StartReplyThread();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Submit(410, kOrder).result, 0);
  EXPECT_EQ(Counter::Get().OpenSessions(), 3);
  exec.reset();
  EXPECT_EQ(Counter::Get().OpenSessions(), 0);
}

}  // namespace
}  // namespace zelk::async_test
