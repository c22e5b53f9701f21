// Delivery through ExecThreadFuncEx: answers, error answers and time-outs, with what the host
// gets back in each argument.
#include "async/delivery.h"

#include <gtest/gtest.h>

#include "async/async_test_support.h"

namespace zelk::async_test {
namespace {

// Fixture whose tests first bring a reply into the queue, then check one delivery at a time.
class AsyncDelivery : public AsyncTest {
 protected:
  // Submits and runs passes until the reply is queued.
  void SubmitAndCollect(int func, const Fields& fields = kOrder) {
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_EQ(Submit(func, fields).result, 0);
    PollUntilQueued();
  }
  // The host gets back the very pointer it submitted, so tests compare addresses, not contents.
  void* LastReqData() { return &messages.back()[0]; }
};

TEST_F(AsyncDelivery, NothingToDeliverLeavesTheBufferAlone) {
  Delivery d = Deliver(64);
  EXPECT_EQ(d.result, 1);
  EXPECT_EQ(d.reqDataLen, 0);
  EXPECT_EQ(d.pendingCount, 0);
  EXPECT_EQ(d.ansSize, 64);
  EXPECT_FALSE(d.moved);
  // With nothing delivered, errNo and reqData are not written and keep the values they had before
  // the call.
  EXPECT_EQ(d.errNo, 12345);
  EXPECT_EQ(d.reqData, nullptr);
}

TEST_F(AsyncDelivery, AnswerGrowsTheHostsBufferAndEndsTheRequest) {
  SubmitAndCollect(301);
  // A capacity of 16 is too small for this answer and forces the reallocation.
  Delivery d = Deliver(16);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.errNo, 0);
  EXPECT_EQ(d.reqData, LastReqData());
  EXPECT_EQ(d.reqDataLen, static_cast<int32_t>(messages.back().size()));
  EXPECT_GT(d.ansSize, 16);
  Parsed p = d.Pack();
  EXPECT_EQ(p.columns, (std::vector<std::string>{"account", "amount", "khh"}));
  EXPECT_EQ(p.rows, (std::vector<std::vector<std::string>>{{"100001", "5", "900001"}}));
  EXPECT_EQ(PendingFront(), 0);
  // The first delivery extracted the request and used up its reply, so nothing is left for a
  // second.
  EXPECT_EQ(Deliver().result, 1);
}

TEST_F(AsyncDelivery, ErrorRepliesBecomeErrorAnswers) {
  struct Case {
    int func;
    double wait;  // seconds before the pass that gives the reply
    int32_t errNo;
    std::string info;
  };
  // The first case waits 4 s because a reply without rows is held back for a grace period before
  // it becomes -60. The prefix in each text is added on delivery.
  const Case cases[] = {
      {403, 4, -60, "消息返回:无查询结果"},
      {404, 0, -61, "消息返回:insufficient funds"},
      {405, 0, -61, "消息返回:柜台的应答字段未配置"},
  };
  for (const Case& c : cases) {
    Start("");
    ASSERT_EQ(Submit(c.func, kOrder).result, 0);
    clock.Advance(c.wait);
    PollUntilQueued();
    Delivery d = Deliver();
    EXPECT_EQ(d.result, 0) << c.func;
    EXPECT_EQ(d.errNo, c.errNo) << c.func;
    EXPECT_EQ(d.reqData, LastReqData()) << c.func;
    Parsed p = d.Pack();
    EXPECT_EQ(p.columns, (std::vector<std::string>{"error_no", "error_info"})) << c.func;
    EXPECT_EQ(p.Value(0, "error_no"), std::to_string(c.errNo)) << c.func;
    EXPECT_EQ(p.Value(0, "error_info"), c.info) << c.func;
  }
}

// The reply itself carries code 0; the failure arises while it is translated, so the text is the
// exception's own, without the prefix of error replies.
TEST_F(AsyncDelivery, AnswerThatCannotBeWrittenIsAnErrorAnswer) {
  testkit::LogCapture log;
  SubmitAndCollect(411);  // a row filter on a column the counter answer lacks
  Delivery d = Deliver();
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.errNo, -61);
  EXPECT_EQ(d.reqData, LastReqData());
  EXPECT_EQ(d.Pack().Value(0, "error_no"), "-61");
  EXPECT_EQ(d.Pack().Value(0, "error_info"), "找不到列 FID_NOPE");
  EXPECT_EQ(log.Count("DealAnswerForAsyn,sStep=5异常信息:找不到列 FID_NOPE"), 1);
}

TEST_F(AsyncDelivery, PairWithoutAnswerFieldMapGivesAnEmptyAnswer) {
  SubmitAndCollect(406);
  Delivery d = Deliver();
  // Result 0 with size 0 still counts as delivered: the host gets its request back and must not
  // wait for more.
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.errNo, 0);
  EXPECT_EQ(d.ansSize, 0);
  EXPECT_EQ(d.reqData, LastReqData());
}

TEST_F(AsyncDelivery, OldestRequestTimesOutOnceNothingIsQueued) {
  testkit::LogCapture log;
  ASSERT_EQ(Submit(410, kOrder, 55).result, 0);
  clock.Advance(30);
  EXPECT_EQ(Deliver().result, 1) << "30 s is not more than 30 s";
  EXPECT_EQ(Deliver().pendingCount, 2);  // the front request and its counter request
  clock.Advance(0.001);
  Delivery d = Deliver();
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.errNo, -61);
  EXPECT_EQ(d.reqData, LastReqData());
  // The pack and errNo differ on purpose of this check: -9990 inside the answer, -61 in the
  // argument.
  EXPECT_EQ(d.Pack().Value(0, "error_no"), "-9990");
  EXPECT_EQ(d.Pack().Value(0, "error_info"),
            "[前置机超时处理],ID[1]可能原因该消息柜台长时间未返回！1");
  EXPECT_EQ(d.pendingCount, 1) << "its counter request still waits on the reply side";
  EXPECT_EQ(Deliver().result, 1);
  const std::vector<std::string> texts = log.Texts();
  int timeoutLines = 0, removed = 0;
  for (const std::string& t : texts) {
    // The record's address between the two parts changes from run to run, so the line is matched
    // by its start and its remainder.
    if (t.rfind("[超时处理] [", 0) == 0 &&
        t.find("]SendID[55],msgid[1]]key :1,可能原因该消息柜台长时间未返回！1") !=
            std::string::npos)
      ++timeoutLines;
    removed += t == "[前置机超时处理B],ID[1]！";
  }
  EXPECT_EQ(timeoutLines, 1);
  EXPECT_EQ(removed, 1);
}

TEST_F(AsyncDelivery, TimeOutsFollowMessageNumbersAcrossTheWrap) {
  // The next number is the maximum, 268435455, and the one after it wraps to 1.
  ids.SetLast(MsgIdSequence::MsgIDMax - 1);
  ASSERT_EQ(Submit(410, kOrder).result, 0);  // 268435455, the older request
  clock.Advance(1);
  ASSERT_EQ(Submit(410, kOrder).result, 0);  // 1
  clock.Advance(29.5);
  // At this point the older request has waited 30.5 s and the newer 29.5 s, but number 1 is first
  // in the list and is the only one examined.
  EXPECT_EQ(Deliver().result, 1) << "the older request waits behind the smaller number";
  // Now the ages are 31.1 s and 30.1 s; both are due, and each call delivers one, number 1 first.
  clock.Advance(0.6);
  Delivery first = Deliver();
  Delivery second = Deliver();
  EXPECT_EQ(first.Pack().Value(0, "error_info").rfind("[前置机超时处理],ID[1]", 0), 0u);
  EXPECT_EQ(second.Pack().Value(0, "error_info").rfind("[前置机超时处理],ID[268435455]", 0), 0u);
}

TEST_F(AsyncDelivery, ReplyWithoutPendingRequestIsPutBackTenTimesThenDropped) {
  testkit::LogCapture log;
  PostAsynAnswer(path->FrontAnwserQueue, 99, 0, "x", 1);
  // Ten passes put the reply back with counts 1 to 10, and the eleventh drops it.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Deliver().result, 1);
  EXPECT_EQ(path->FrontAnwserQueue.Count(), 0u);
  const std::vector<std::string> texts = log.Texts();
  for (int n = 1; n <= 10; ++n)
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "重新添加:MSGID[99]已轮询次数：" + std::to_string(n)),
              1)
        << n;
  int dropped = 0, notFound = 0;
  for (const std::string& t : texts) {
    dropped += t.rfind("未找到原请求数据，释放应答数据MSDID[99]add:", 0) == 0;
    // The closing 0 is the number of pending requests at the time of the search, which fails on
    // all eleven passes.
    notFound += t == "FrontAnwserQueue. 未找到,MSGID[99]0";
  }
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(notFound, 11);
}

TEST_F(AsyncDelivery, LoadFigureCountsEachRegistryOnce) {
  // This function files two counter requests and the next submission one, which gives 2 + 0 + 3 =
  // 5.
  ASSERT_EQ(Submit(716, kMargin).result, 0);
  ASSERT_EQ(Submit(410, kOrder).result, 0);
  // Two front requests, three counter requests, nothing queued.
  EXPECT_EQ(Deliver().pendingCount, 5);
}

TEST_F(AsyncDelivery, MissingArgumentIsRefusedBeforeAnythingIsTaken) {
  PostAsynAnswer(path->FrontAnwserQueue, 99, 0, "x", 1);
  int32_t n = 0;
  char* buf = nullptr;
  void* req = nullptr;
  EXPECT_THROW(ExecThreadFuncEx(ctx(), &req, &buf, &n, &n, &n, nullptr), Error);
  // The reply is still queued because the argument check comes before the pop.
  EXPECT_EQ(path->FrontAnwserQueue.Count(), 1u);
}

}  // namespace
}  // namespace zelk::async_test
