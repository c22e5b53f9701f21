#include "async/combined_716.h"

#include <gtest/gtest.h>

#include "async/async_test_support.h"

namespace zelk {
namespace {

using async_test::Parse;
using async_test::Parsed;

// An intermediate answer as the reply collection writes it: plain counts, then names and
// values, each followed by 0x01.
std::string Intermediate(const std::vector<std::string>& names,
                         const std::vector<std::vector<std::string>>& rows) {
  // The counts come from names and rows alone, so a row must bring exactly one value for each name
  // or the values after it shift.
  std::string t = std::to_string(names.size()) + '\x01' + std::to_string(rows.size()) + '\x01';
  for (const auto& n : names) t += n + '\x01';
  for (const auto& r : rows)
    for (const auto& v : r) t += v + '\x01';
  return t;
}

const std::vector<std::string> k631007 = {"FID_JYS",    "FID_ZQDM",   "FID_ZQMC",
                                          "FID_RZJEBL", "FID_RQJEBL", "FID_JYZT",
                                          "FID_LX",     "FID_ZT",     "FID_XTZT"};
const std::vector<std::string> k631005 = {"FID_JYS",  "FID_ZQDM",  "FID_ZQSL",
                                          "FID_WTSL", "FID_DJSL",  "FID_CJSL",
                                          "FID_XQBL", "FID_KMCSL", "FID_JYZT"};

// The entry has no OnAllAnswered handler, so each test calls DoEventAsyn716 itself once its
// replies are filed. Front number 42 differs from the counter numbers 1 and 2, which shows that
// the answer is posted under the right one.
class Merge716 : public ::testing::Test {
 protected:
  Merge716() : entry(42, 0) {
    entry.AddGtRequest(1, "631007", -1);
    entry.AddGtRequest(2, "631005", -1);
  }
  void File(int32_t gt, int32_t code, const std::string& data) {
    entry.AddGtAnswer(gt, 1, code, data.data(), static_cast<int32_t>(data.size()));
  }
  Parsed Merged() {
    std::unique_ptr<TAsynAnsMsg> r = queue.Pop();
    EXPECT_TRUE(r);
    // Returning an empty result lets the caller's own checks fail instead of reading through a
    // null pointer.
    if (!r) return Parsed();
    EXPECT_EQ(r->MsgID, 42);
    EXPECT_EQ(r->Code, 0);
    EXPECT_FALSE(queue.Pop()) << "one answer per combined request";
    return Parse(r->Data);
  }
  TKwFunctionReuest entry;
  TFrontAnwserQueue queue;
};

TEST_F(Merge716, QuantitiesOfMatchingRowsAreSummedOthersStayZero) {
  File(1, 0,
       Intermediate(k631007, {{"SH", "600000", "PFYH", "0.5", "0.25", "2", "1", "5", "0"},
                              {"SZ", "000001", "PAYH", "0.7", "0.5", "1", "0", "3", "1"}}));
  // The first two rows belong to one security: 100 + 50 gives quantity 150 and 30 + 20 gives
  // available 50, while the other columns show the second row's values. The last two rows match
  // nothing. SH 000001 shares its code with a row of SZ, which proves that the exchange counts
  // too.
  File(2, 0,
       Intermediate(k631005, {{"SH", "600000", "100", "1", "2", "3", "0.5", "30", "4"},
                              {"SH", "600000", "50", "5", "6", "7", "0.75", "20", "9"},
                              {"SZ", "999999", "1", "1", "1", "1", "1", "1", "1"},
                              {"SH", "000001", "1", "1", "1", "1", "1", "1", "1"}}));
  DoEventAsyn716(queue, entry);
  Parsed p = Merged();
  EXPECT_EQ(p.columns, (std::vector<std::string>{
                           "FID_JYS", "FID_ZQDM", "FID_ZQMC", "FID_RZJEBL", "FID_RQJEBL",
                           "FID_JYZT", "FID_LX", "FID_ZT", "FID_XTZT", "FID_ZQSL", "FID_WTSL",
                           "FID_DJSL", "FID_CJSL", "FID_XQBL", "FID_KMCSL", "FID_JYZT631005"}));
  ASSERT_EQ(p.rows.size(), 2u);
  EXPECT_EQ(p.rows[0], (std::vector<std::string>{"SH", "600000", "PFYH", "0.5", "0.25", "2.000",
                                                 "1.000", "5", "0", "150.000", "5.000", "6.000",
                                                 "7.000", "0.750", "50", "9"}));
  EXPECT_EQ(p.rows[1],
            (std::vector<std::string>{"SZ", "000001", "PAYH", "0.7", "0.5", "1.000", "0.000", "3",
                                      "1", "0.000", "0.000", "0.000", "0.000", "0.000", "0", "0"}));
  for (const auto& gt : entry.GtRequests) EXPECT_EQ(gt->State, 2);
}

TEST_F(Merge716, TextsAreCutToTheirFieldsWidths) {
  // Each text is longer than its field: the widths are 3, 8 and 12, so the nine digits of the code
  // lose the last one. The empty numeric columns must not stop the row from being read.
  File(1, 0,
       Intermediate(k631007, {{"SHXX", "600000123", "ABCDEFGHIJKLMNOP", "", "", "", "", "", ""}}));
  File(2, 0, Intermediate(k631005, {}));
  DoEventAsyn716(queue, entry);
  Parsed p = Merged();
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(p.Value(0, "FID_JYS"), "SHX");
  EXPECT_EQ(p.Value(0, "FID_ZQDM"), "60000012");
  EXPECT_EQ(p.Value(0, "FID_ZQMC"), "ABCDEFGHIJKL");
}

// Covers two kinds of absence: a reply filed with an error code, and a request for which no reply
// was filed at all. The 631005 row finds no partner in the first case, so the answer has 16
// columns and no rows.
TEST_F(Merge716, AnEmptyOrMissingSideContributesNothing) {
  testkit::LogCapture log;
  entry.AddGtAnswer(1, 0, -60, nullptr, 0);  // 631007 without rows
  File(2, 0, Intermediate(k631005, {{"SH", "600000", "100", "1", "2", "3", "0.5", "30", "4"}}));
  DoEventAsyn716(queue, entry);
  Parsed p = Merged();
  EXPECT_EQ(p.columns.size(), 16u);
  EXPECT_TRUE(p.rows.empty());

  // With no reply the handler still posts an answer, and the log names the request by its
  // position, function and number.
  TKwFunctionReuest lonely(43, 0);
  lonely.AddGtRequest(7, "631005", -1);
  DoEventAsyn716(queue, lonely);
  EXPECT_EQ(log.Count("DoEventAsyn716返回的是空内容 [0]GtFuc[631005]GTMSGID:[7]"), 1);
  EXPECT_EQ(log.Count("收到柜台的多功能号应答iFrontMsgID：43"), 1);
  EXPECT_TRUE(queue.Pop());
}

}  // namespace
}  // namespace zelk

namespace zelk::async_test {
namespace {

// The standard 631007 and 631005 with keys added to either.
std::string Scenario716(const std::string& add631007, const std::string& add631005) {
  // 18 is the length of the section header including its line break, so the added keys land
  // directly below it. A fixture without that header makes replace throw, which fails the test at
  // once.
  std::string s = ReadFixture("async_716.scenario");
  s.replace(s.find("[function 631007]\n"), 18, "[function 631007]\n" + add631007);
  s.replace(s.find("[function 631005]\n"), 18, "[function 631005]\n" + add631005);
  return s;
}

class Combined716 : public AsyncTest {
 protected:
  void TearDown() override {
    Counter::Get().ManualClock(false);
    AsyncTest::TearDown();
  }
  void Start716(const std::string& add631007, const std::string& add631005) {
    // False leaves out the standard 716 sections, which would otherwise be in the scenario twice.
    Start(Scenario716(add631007, add631005), 1, false);
  }
};

TEST_F(Combined716, BothRepliesAreMergedIntoOneFrontAnswer) {
  ASSERT_EQ(Submit(716, kMargin).result, 0);
  EXPECT_EQ(Counter::Get().Calls("Fix_AsyncRun"), 2);
  PollUntilQueued();
  Delivery d = Deliver();
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.errNo, 0);
  Parsed p = d.Pack();
  // The mapping's answer rules pick and rename the columns, so eight of the sixteen merged ones
  // reach the front.
  EXPECT_EQ(p.columns, (std::vector<std::string>{"exchange", "code", "name", "rzjebl", "state",
                                                 "zt", "quantity", "available"}));
  EXPECT_EQ(p.rows, (std::vector<std::vector<std::string>>{
                        {"SH", "600000", "PFYH", "0.5", "2.000", "5", "150.000", "50"},
                        {"SZ", "000001", "PAYH", "0.7", "1.000", "3", "0.000", "0"}}));
  EXPECT_EQ(PendingFront(), 0);
  EXPECT_EQ(ctx().MultiFunctionReuestLst.Count(), 0);
  EXPECT_EQ(Counter::Get().OpenSessions(), 0);
}

// Here 631005 is sent second but answered first. The rows can only come out complete if the merge
// follows the order of the entry's requests instead of the order of arrival.
TEST_F(Combined716, NothingIsAnsweredUntilTheSecondReplyIsIn) {
  Counter::Get().ManualClock(true);
  Start716("reply_delay = 100\n", "");
  ASSERT_EQ(Submit(716, kMargin).result, 0);
  Poll();  // 631005 is in and filed, 631007 not yet
  EXPECT_EQ(path->FrontAnwserQueue.Count(), 0u);
  EXPECT_EQ(PendingCounter(), 1);
  // Reaches the 100 ms delay exactly; until then the standing clock keeps the 631007 reply away
  // however long the test takes.
  Counter::Get().Advance(100);
  Poll();
  Delivery d = Deliver();
  EXPECT_EQ(d.errNo, 0);
  EXPECT_EQ(d.Pack().rows.size(), 2u);
}

// The scenario with the rows of one counter function taken out.
std::string WithoutRows(std::string s, const std::string& function) {
  size_t at = s.find("[function " + function + "]");
  const size_t end = s.find("\n[", at);
  for (at = s.find("\nrow = ", at); at != std::string::npos && at < end;
       at = s.find("\nrow = ", at))
    s.erase(at + 1, s.find('\n', at + 1) - at);
  return s;
}

TEST_F(Combined716, SideWithoutRowsContributesNothing) {
  struct Case {
    const char* function;
    std::vector<std::vector<std::string>> rows;
  };
  // The two sides are not symmetric: without 631005 both securities remain with zero quantities,
  // without 631007 there is nothing to attach quantities to and no row is left.
  const Case cases[] = {
      {"631005",
       {{"SH", "600000", "PFYH", "0.5", "2.000", "5", "0.000", "0"},
        {"SZ", "000001", "PAYH", "0.7", "1.000", "3", "0.000", "0"}}},
      {"631007", {}},
  };
  for (const Case& c : cases) {
    // Start gives each case a new path and gateway, but the fixture's clock keeps the time added
    // by the case before. That does no harm, since the limits are measured from each request's own
    // start.
    Start(WithoutRows(Scenario716("", ""), c.function), 1, false);
    ASSERT_EQ(Submit(716, kMargin).result, 0) << c.function;
    clock.Advance(4);  // the grace of a reply without rows
    PollUntilQueued();
    Delivery d = Deliver();
    EXPECT_EQ(d.errNo, 0) << c.function;
    EXPECT_EQ(d.Pack().columns.size(), 8u) << c.function;
    EXPECT_EQ(d.Pack().rows, c.rows) << c.function;
  }
}

// Numbers start at 1 after Start: the front request gets 1, 631007 gets 2 and 631005 gets 3, and
// the log lines at the end refer to 1 and 3. The expired entry is removed by the walk for a later
// reply, not by the clock alone, which is why an unrelated request 301 is sent.
TEST_F(Combined716, EntryWithAMissingReplyExpiresAndTheFrontRequestTimesOut) {
  testkit::LogCapture log;
  Start716("", "reply_delay = -1\n");
  ASSERT_EQ(Submit(716, kMargin).result, 0);
  Poll();
  clock.Advance(30);
  Poll();  // 631005 given up: posted under its own number, never delivered
  EXPECT_EQ(ctx().MultiFunctionReuestLst.Count(), 1) << "errors never reach the entry";
  ASSERT_EQ(Submit(301, kOrder).result, 0);
  Poll();  // a reply whose walk meets the expired entry
  EXPECT_EQ(ctx().MultiFunctionReuestLst.Count(), 0);
  // Brings the 716 request to 31 seconds while the 301 request is 1 second old, so just the former
  // times out.
  clock.Advance(1);
  std::vector<int32_t> errNos;
  // Calls far more often than there are answers, so that the 631005 error, which has no pending
  // front request, can use up its retries and be dropped.
  for (int i = 0; i < 20; ++i) {
    Delivery d = Deliver();
    if (d.result == 0) errNos.push_back(d.errNo);
  }
  // The 301 answer, then the time-out of 716; the 631005 error was dropped after its retries.
  EXPECT_EQ(errNos, (std::vector<int32_t>{0, -61}));
  EXPECT_EQ(PendingFront(), 0);
  EXPECT_EQ(log.Count("TMultiFunctionReuestLst超时，删除相应的内容MsgID[1]"), 1);
  EXPECT_EQ(log.Count("未找到原请求数据，释放应答数据MSDID[3]"), 1);
}

// When the first send fails the second is not tried, hence one run against two. In either case the
// front request must not stay pending, because its caller has already been told of the failure.
TEST_F(Combined716, FailedSendRefusesTheRequest) {
  struct Case {
    const char* what;
    std::string add631007, add631005;
    int asyncRuns;
    std::string log;
  };
  const Case cases[] = {
      {"first", "run = 0\nmessage = busy7\n", "", 1, "ExcFunctionAsyn716 执行失败:[631007]"},
      {"second", "", "run = 0\nmessage = busy5\n", 2, "ExcFunctionAsyn716 执行失败:[631005]"},
  };
  for (const Case& c : cases) {
    Start716(c.add631007, c.add631005);
    // Created anew for each case, so a count of 1 means this case's line alone.
    testkit::LogCapture log;
    Submitted s = Submit(716, kMargin);
    EXPECT_EQ(s.result, -61) << c.what;
    // A search from position 0 that returns 0 means the text starts with this; the digit after
    // busy differs between the cases.
    EXPECT_EQ(s.errBuf.rfind("向柜台请求失败:-61,busy", 0), 0u) << c.what << s.errBuf;
    EXPECT_EQ(Counter::Get().Calls("Fix_AsyncRun"), c.asyncRuns) << c.what;
    EXPECT_EQ(PendingFront(), 0) << c.what;
    // In the second case the reply of 631007 may still arrive, but the entry lacks its other half,
    // so nothing may be queued.
    Poll();
    EXPECT_EQ(path->FrontAnwserQueue.Count(), 0u) << c.what;
    // Lets the abandoned entry pass its time limit; the reply to 301 then triggers the walk that
    // removes it.
    clock.Advance(21);
    ASSERT_EQ(Submit(301, kOrder).result, 0);
    PollUntilQueued();
    EXPECT_EQ(ctx().MultiFunctionReuestLst.Count(), 0) << c.what;
    EXPECT_EQ(log.Count(c.log), 1) << c.what;
  }
}

}  // namespace
}  // namespace zelk::async_test
