// Submission through UnAsynEntryEx against the counter stand-in: the immediate results and
// texts of each failure, with every record and session released.
#include "async/async_entry.h"

#include <gtest/gtest.h>

#include "async/async_test_support.h"
#include "gateway/connections.h"

namespace zelk::async_test {
namespace {

class AsyncEntry : public AsyncTest {};

TEST_F(AsyncEntry, SubmittedRequestIsPendingWithItsCounterRequestSent) {
  Submitted s = Submit(301, kOrder, 31);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.errBuf, "(untouched)");
  EXPECT_EQ(s.raised, "");
  EXPECT_EQ(PendingFront(), 1);
  EXPECT_EQ(PendingCounter(), 1);
  // The login goes through Fix_Run and so adds nothing to this count.
  EXPECT_EQ(Counter::Get().Calls("Fix_AsyncRun"), 1);
  EXPECT_EQ(Counter::Get().OpenSessions(), 1);  // the login's session went back at once
}

TEST_F(AsyncEntry, ConnectionNumberIsCheckedBeforeAnythingElse) {
  // This draw is the reference: if the three refused submissions below took no number, the next
  // draw is exactly one higher.
  const int32_t before = ids.NextMsgID();
  // Past the end of the list, and a record that is no longer connected.
  EXPECT_EQ(SubmitMessage(301, RequestOf(FrontPack(kOrder)), conn + 1).result, -61);
  DelConnect(*gateway, conn);
  Submitted s = Submit(301, kOrder);
  EXPECT_EQ(s.result, -61);
  EXPECT_EQ(s.errBuf, "尚未连接成功!");
  EXPECT_EQ(SubmitMessage(301, RequestOf(FrontPack(kOrder)), -1).raised,
            "List index out of bounds (-1)");
  EXPECT_EQ(ids.NextMsgID(), before + 1) << "no message number consumed";
  EXPECT_EQ(PendingFront(), 0);
}

TEST_F(AsyncEntry, MessagesThatAreNotRequestsAreDroppedWithALogLine) {
  testkit::LogCapture log;
  for (int kind : {1, 3}) {
    Submitted s = SubmitMessage(
        301, testkit::RequestMessage(FrontPack(kOrder), 9).SetInt(testkit::kTagKind, kind).Build());
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.errBuf, "(untouched)");
  }
  EXPECT_EQ(log.Count("丢弃消息：SendID[9]"), 2);
  // The numbers start at 1, so the two dropped messages took 1 and 2 and this draw gives 3.
  EXPECT_EQ(ids.NextMsgID(), 3) << "each dropped message took a number";
  EXPECT_EQ(PendingFront(), 0);
  EXPECT_EQ(Counter::Get().Calls("Fix_AsyncRun"), 0);
}

TEST_F(AsyncEntry, SenderNumberComesFromTheRecordWhenTag12HoldsNone) {
  testkit::LogCapture log;
  const std::string message = testkit::RequestMessage(FrontPack(kOrder), 0)
                                  .SetBytes(testkit::kTagSendRecord, testkit::SendRecord(4711))
                                  .Build();
  ASSERT_EQ(SubmitMessage(301, message).result, 0);
  bool seen = false;
  // rfind with position 0 looks only at the start of the text, so this asks whether a line begins
  // with both numbers.
  for (const std::string& t : log.Texts()) seen = seen || t.rfind("SendID[4711]MsgID[1]", 0) == 0;
  EXPECT_TRUE(seen);
}

// One refused submission. For a raised case result is not compared, as the call returned nothing.
struct RefusedCase {
  const char* what;
  int func;
  std::string message;  // the host's message
  int result;           // when nothing is raised
  std::string text;     // ErrBuf, and the raised text when raised
  bool raised;
};

TEST_F(AsyncEntry, FailuresGiveTheirResultTextAndRaise) {
  const std::string order = FrontPack(kOrder);
  std::string malformed = order;
  // The ten characters from offset 6 are the row count. The replacement has the same width, so the
  // rest of the pack keeps its place and only the count disagrees with the data.
  malformed.replace(6, 10, "         2");  // two rows announced, one given
  // The order matters: the last two rows send the same bad password for one account; the first is
  // refused by the counter and leaves a failure marker, and the second meets that marker with the
  // clock unmoved. The V2 literal is split in two because a, b and c are hex digits and would
  // otherwise be read as part of the escape before them.
  const RefusedCase cases[] = {
      {"front pack not V1", 301,
       RequestOf("V2PACK\x02"
                 "abc"),
       0, "UnAsynEntryEx: [1.1]无法解包！无法解包,不支持V2包！", true},
      {"message without tag 8", 301,
       testkit::RequestMessage(order, 5).Remove(testkit::kTagFrontPack).Build(), 0,
       "UnAsynEntryEx: [1.1]无法解包！无法解包,不支持V2包！", true},
      {"malformed V1 pack", 301, RequestOf(malformed), 0,
       "UnAsynEntryEx: [1.1]无法解包！行、列数与实际不符", true},
      {"front function not routed", 999, RequestOf(order), 0,
       "UnAsynEntryEx: [1.3]前置接口不支持该功能号! 功能号=999", true},
      {"counter function 0", 408, RequestOf(order), -61,
       "向柜台请求失败:-61,前置机异常，柜台功能号不正确:0,408", false},
      {"field that cannot be set", 409, RequestOf(order), -61,
       "向柜台请求失败:-61,[409]不支持该业务或配置错误:FID_T:5,sType:9,"
       "请求不支持的设置类型!字段名[FID_T]设置类型iType:9",
       false},
      {"Fix_AsyncRun fails", 412, RequestOf(order), -61, "向柜台请求失败:-61,busy", false},
      {"counter function id not a number", 407, RequestOf(order), 0,
       "UnAsynEntryEx: [5]ExcFunctionAsyn异常:sStep=4.1", true},
      {"login refused", 301,
       RequestOf(FrontPack({{"fund_account", "100002"}, {"password", "bad"}})), -59,
       "登录失败:执行Fix_Run柜台返回错误号:-102,:wrong password for account 100002", false},
      {"failed login a moment ago", 301,
       RequestOf(FrontPack({{"fund_account", "100002"}, {"password", "bad"}})), -59,
       "登录失败:资金账户:100002,上次登录失败,请稍后再登录", false},
  };
  for (const RefusedCase& c : cases) {
    Submitted s = SubmitMessage(c.func, c.message);
    if (c.raised) {
      EXPECT_EQ(s.raised, c.text) << c.what;
    } else {
      EXPECT_EQ(s.raised, "") << c.what;
      EXPECT_EQ(s.result, c.result) << c.what;
    }
    EXPECT_EQ(s.errBuf, c.text) << c.what;
    // Checked after each row, so a record or session left behind shows up at the row that caused
    // it.
    EXPECT_EQ(PendingFront(), 0) << c.what;
    EXPECT_EQ(PendingCounter(), 0) << c.what;
    EXPECT_EQ(Counter::Get().OpenSessions(), 0) << c.what;
  }
}

TEST_F(AsyncEntry, NoSessionForTheRequestIsRefused) {
  ASSERT_EQ(Submit(301, kOrder).result, 0);  // logged in, token cached
  // Without the cached token the next submission would need a session for its login and fail there
  // with -59. With it the login is skipped, and the refusal comes from the session for the request
  // itself.
  ASSERT_TRUE(Counter::Get().Load(ReadFixture("async.scenario") + "[counter]\nallocate = 0\n"));
  Submitted s = Submit(301, kOrder);
  EXPECT_EQ(s.result, -61);
  EXPECT_EQ(s.errBuf, "向柜台请求失败:-61,前置机异常,获取柜台句柄错误:申请会话失败");
  EXPECT_EQ(PendingFront(), 1);
}

TEST_F(AsyncEntry, CounterFunctionIdIsCutTo20Characters) {
  testkit::LogCapture log;
  // The id is cut to the 20 digits seen in the log line below, far too large for a 32-bit function
  // number. Step 5 is the entry's own label, 4.1 the one of ExcFunctionAsyn.
  EXPECT_EQ(Submit(717, kOrder).raised, "UnAsynEntryEx: [5]ExcFunctionAsyn异常:sStep=4.1");
  int seen = 0;
  for (const std::string& t : log.Texts())
    seen += Count(t, "ExcFunctionAsyn,sStep:4.1异常信息:'70000100000000000000' is not");
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Counter::Get().OpenSessions(), 0);
}

TEST_F(AsyncEntry, ErrorTextIsCutTo255Characters) {
  Start("[function 700022]\nrun = 0\nmessage = " + std::string(600, 'm') + "\n");
  Submitted s = Submit(413, kOrder);
  EXPECT_EQ(s.result, -61);
  // The message first has to fit ErrText, then the prefix is put in front and the whole is cut
  // again. size() counts bytes without the terminator.
  EXPECT_EQ(s.errBuf.size(), 255u);
  EXPECT_EQ(s.errBuf.rfind("向柜台请求失败:-61,mmm", 0), 0u);
}

}  // namespace
}  // namespace zelk::async_test
