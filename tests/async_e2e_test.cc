// The asynchronous path end to end: the library loaded like a host loads it, requests
// submitted through UnAsynEntryEx in messages of the host message library's stand-in, answers
// collected by polling ExecThreadFuncEx, against the counter stand-in. The library here is
// its test build, whose clock the tests set and advance, so no limit is waited out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/date_time.h"
#include "testing/front_machine.h"
#include "testing/host_message.h"

namespace zelk::testkit {
namespace {

// The name is appended without a separator, so ZELK_TEST_FIXTURES has to end in one.
std::string Fixture(const std::string& name) {
  return ReadFileBytes(std::string(ZELK_TEST_FIXTURES) + name);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const Fields kOrder = {{"fund_account", "100001"},
                       {"password", "123456"},
                       {"amount", "5"},
                       {"branch_no", "0101"},
                       {"l_send_id", "77"}};
const Fields kMargin = {
    {"fund_account", "200001"}, {"password", "abc"}, {"branch_no", "0101"}, {"exchange_type", "1"}};
const Fields kWrongPassword = {{"fund_account", "100002"}, {"password", "bad"}};

// The standard 631007 and 631005 with keys added to either.
std::string Scenario716(const std::string& add631007 = "", const std::string& add631005 = "") {
  // 18 is the length of "[function 631007]\n", so each header is replaced by itself plus the added
  // keys, which land first in their section. The additions need their own line feed at the end; a
  // header missing from the fixture makes replace throw.
  std::string s = Fixture("async_716.scenario");
  s.replace(s.find("[function 631007]\n"), 18, "[function 631007]\n" + add631007);
  s.replace(s.find("[function 631005]\n"), 18, "[function 631005]\n" + add631005);
  return s;
}

std::string WithoutRows(std::string s, const std::string& function) {
  size_t at = s.find("[function " + function + "]");
  const size_t end = s.find("\n[", at);
  // Each erase takes a row line with its own line feed but leaves the one before it, so the search
  // can go on from the same place: "x\nrow = 1\nrow = 2\n" becomes "x\nrow = 2\n" with at still 1,
  // and the next row is found there.
  for (at = s.find("\nrow = ", at); at != std::string::npos && at < end;
       at = s.find("\nrow = ", at))
    s.erase(at + 1, s.find('\n', at + 1) - at);
  return s;
}

// Gives each test a freshly loaded library, one open connection and a clock set to a fixed time.
// Tests that need another scenario or mapping call Start or StartWith again, which replaces the
// library SetUp loaded. The teardown checks for every test that no gateway session is left.
class AsyncE2E : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    // A test may have stopped the counter's clock; it runs again before anything is unloaded.
    m.SimManualClock(false);
    // Unloading releases what is still pending, gateway sessions included.
    m.UnloadLibrary();
    EXPECT_EQ(m.OpenSessions(), 0) << "a gateway session was not released";
    m.Unload();
  }

  void Start(const std::string& scenario716 = Scenario716(), const std::string& scenarioExtra = "",
             const std::string& mapping = Fixture("async.KWFront")) {
    StartWith(Fixture("async.scenario") + scenario716 + scenarioExtra, mapping);
  }
  void StartWith(const std::string& scenario, const std::string& mapping) {
    // The order matters: the old library goes before its files are rewritten and before the
    // messages it may still refer to are destroyed, and the new files are in place before Load.
    m.Unload();
    m.SetMapping(mapping);
    m.SetSettings("");
    m.SetScenario(scenario);
    m.ClearLogs();
    messages.clear();
    ASSERT_TRUE(m.Load());
    // The clock is a control of the loaded library, so it can be set only after Load; setting it
    // before the first request makes later ages depend on AdvanceClock from a known start.
    m.SetClock(EncodeDateTime(2024, 3, 1, 10, 0, 0, 0));
    conn = m.AddConnect();
    // Counts taken from the journal then begin after the connection was made.
    m.ClearJournal();
  }

  // The host keeps each message in place until its answer: its address names the request.
  std::string& Keep(std::string message) {
    messages.push_back(std::move(message));
    return messages.back();
  }
  int Submit(int func, const Fields& fields, std::string* errBuf = nullptr, int32_t sendId = 0) {
    return m.UnAsynEntryEx(conn, func, Keep(RequestMessage(MakeRequest(fields), sendId).Build()),
                           errBuf);
  }
  // Returns the raised text, or a marker that matches no expected text, so a missing exception
  // shows up as a failed comparison.
  std::string Raised(int func, std::string& message, std::string* errBuf) {
    try {
      m.UnAsynEntryEx(conn, func, message, errBuf);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(nothing raised)";
  }

  // Polls until an answer comes (the reply thread works meanwhile).
  Delivery Next(int timeoutMs = 10000) {
    // Polls about once a millisecond. On a time-out the last, empty delivery is returned with a
    // non-zero result, which the caller has to check.
    for (int waited = 0;; ++waited) {
      Delivery d = m.ExecThreadFuncEx();
      if (d.result == 0 || waited >= timeoutMs) return d;
      platform::SleepMs(1);
    }
  }
  // Polls for ms; true when nothing was delivered.
  bool NothingFor(int ms) {
    for (int i = 0; i < ms; ++i) {
      // An answer that does come is taken out of the queue and lost here, so after a false return
      // a later Next() cannot find it.
      if (m.ExecThreadFuncEx().result == 0) return false;
      platform::SleepMs(1);
    }
    return true;
  }

  FrontMachine m;
  int conn = -1;
  // A deque keeps earlier elements in place on push_back. A growing vector would move the strings,
  // and the addresses the library was given would no longer name them.
  std::deque<std::string> messages;
};

TEST_F(AsyncE2E, AnswerReachesThePollingThreadWithItsRequest) {
  ASSERT_EQ(Submit(301, kOrder), 0);
  Delivery d = Next();
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.errNo, 0);
  // The request comes back as the very address that was submitted, not as an equal copy.
  EXPECT_EQ(d.reqData, &messages.back()[0]);
  EXPECT_EQ(d.reqDataLen, static_cast<int>(messages.back().size()));
  EXPECT_EQ(d.columns, (std::vector<std::string>{"account", "amount", "khh"}));
  EXPECT_EQ(d.rows, (std::vector<std::vector<std::string>>{{"100001", "5", "900001"}}));
  // With the only answer taken, a further poll reports result 1 and zeroes the length and the
  // pending count.
  Delivery none = m.ExecThreadFuncEx();
  EXPECT_EQ(none.result, 1);
  EXPECT_EQ(none.reqDataLen, 0);
  EXPECT_EQ(none.pendingCount, 0);
  EXPECT_EQ(m.CallCount("Fix_ReleaseSession"), m.CallCount("Fix_AllocateSession"));
}

struct SubmitCase {
  const char* what;
  int func;
  std::string message;
  int result;        // when nothing is raised
  std::string text;  // ErrBuf, and the raised text when raised
  bool raised;
};

TEST_F(AsyncE2E, SubmissionFailuresGiveTheirResultAndText) {
  const std::string order = MakeRequest(kOrder);
  std::string malformed = order;
  // Bytes 0 to 5 are the column count and its separator, and the next ten hold the row count. The
  // pack now claims two rows while it carries one.
  malformed.replace(6, 10, "         2");
  const std::string wrong = MakeRequest(kWrongPassword);
  // The cases share one library and run in order: the last one is refused only because the case
  // before it failed the login of the same account and the clock has not been advanced since.
  const SubmitCase cases[] = {
      {"front pack not V1", 301, RequestMessage("V2PACK\x02", 1).Build(), 0,
       "UnAsynEntryEx: [1.1]无法解包！无法解包,不支持V2包！", true},
      {"no tag 8", 301, RequestMessage(order, 1).Remove(kTagFrontPack).Build(), 0,
       "UnAsynEntryEx: [1.1]无法解包！无法解包,不支持V2包！", true},
      {"malformed front pack", 301, RequestMessage(malformed, 1).Build(), 0,
       "UnAsynEntryEx: [1.1]无法解包！行、列数与实际不符", true},
      {"front function not routed", 999, RequestMessage(order, 1).Build(), 0,
       "UnAsynEntryEx: [1.3]前置接口不支持该功能号! 功能号=999", true},
      {"counter function id not a number", 407, RequestMessage(order, 1).Build(), 0,
       "UnAsynEntryEx: [5]ExcFunctionAsyn异常:sStep=4.1", true},
      {"counter function 0", 408, RequestMessage(order, 1).Build(), -61,
       "向柜台请求失败:-61,前置机异常，柜台功能号不正确:0,408", false},
      {"field that cannot be set", 409, RequestMessage(order, 1).Build(), -61,
       "向柜台请求失败:-61,[409]不支持该业务或配置错误:FID_T:5,sType:9,"
       "请求不支持的设置类型!字段名[FID_T]设置类型iType:9",
       false},
      {"Fix_AsyncRun fails", 412, RequestMessage(order, 1).Build(), -61, "向柜台请求失败:-61,busy",
       false},
      {"login refused", 301, RequestMessage(wrong, 1).Build(), -59,
       "登录失败:执行Fix_Run柜台返回错误号:-102,:wrong password for account 100002", false},
      {"failed login a moment ago", 301, RequestMessage(wrong, 1).Build(), -59,
       "登录失败:资金账户:100002,上次登录失败,请稍后再登录", false},
  };
  for (const SubmitCase& c : cases) {
    std::string& message = Keep(c.message);
    std::string errBuf;
    // A raised failure hands its text over twice, in the exception and in errBuf, and both are
    // compared; the result column counts only for the other cases.
    if (c.raised) {
      EXPECT_EQ(Raised(c.func, message, &errBuf), c.text) << c.what;
    } else {
      EXPECT_EQ(m.UnAsynEntryEx(conn, c.func, message, &errBuf), c.result) << c.what;
    }
    EXPECT_EQ(errBuf, c.text) << c.what;
  }
  EXPECT_TRUE(NothingFor(20)) << "a refused request has no answer";
  EXPECT_EQ(m.OpenSessions(), 0);
}

TEST_F(AsyncE2E, ConnectionMustBeOpenAndOtherMessagesAreDropped) {
  std::string errBuf;
  EXPECT_EQ(
      m.UnAsynEntryEx(conn + 1, 301, Keep(RequestMessage(MakeRequest(kOrder), 1).Build()), &errBuf),
      -61);
  EXPECT_EQ(errBuf, "尚未连接成功!");
  // With its kind set to an answer the message is not a request: the entry returns 0, nothing is
  // ever delivered for it, and the only trace is a log line with the send id 9 given here.
  std::string dropped =
      RequestMessage(MakeRequest(kOrder), 9).SetInt(kTagKind, kKindAnswer).Build();
  errBuf = "untouched";
  EXPECT_EQ(m.UnAsynEntryEx(conn, 301, Keep(dropped), &errBuf), 0);
  EXPECT_EQ(errBuf, "");  // the host's buffer as it gave it
  EXPECT_EQ(m.DelConnect(conn), 0);
  // A connection that was deleted is refused just like a number that was never handed out.
  EXPECT_EQ(Submit(301, kOrder, &errBuf), -61);
  EXPECT_EQ(errBuf, "尚未连接成功!");
  EXPECT_TRUE(NothingFor(20));
  EXPECT_EQ(Count(m.LogText(), "-->丢弃消息：SendID[9]"), 1);
}

struct ErrorAnswerCase {
  const char* what;
  int func;
  double wait;  // seconds the clock moves on after submitting
  int errNo;
  std::string errorNo;  // "error_no" of the answer
  std::string info;
};

// Each of these submissions is accepted with 0, so the failure can reach the host only through
// polling, as a pack of error_no and error_info whose number equals errNo.
TEST_F(AsyncE2E, FailedRequestsEndWithAnErrorAnswer) {
  const ErrorAnswerCase cases[] = {
      {"no rows after the grace", 403, 4, -60, "-60", "消息返回:无查询结果"},
      {"counter error", 404, 0, -61, "-61", "消息返回:insufficient funds"},
      {"no answer field list", 405, 0, -61, "-61", "消息返回:柜台的应答字段未配置"},
      {"no reply in 30 s", 410, 30, -61, "-61",
       "消息返回:Fix_IsReplyed应答错误,柜台数据未准备就绪"},
      {"answer that cannot be written", 411, 0, -61, "-61", "找不到列 FID_NOPE"},
  };
  for (const ErrorAnswerCase& c : cases) {
    ASSERT_EQ(Submit(c.func, kOrder), 0) << c.what;
    if (c.wait > 0) {
      // Shows that the limit really holds the answer back; without this check an answer given at
      // once would pass as well.
      EXPECT_TRUE(NothingFor(30)) << c.what << ": answered before its time";
      m.AdvanceClock(c.wait);
    }
    Delivery d = Next();
    ASSERT_EQ(d.result, 0) << c.what;
    EXPECT_EQ(d.errNo, c.errNo) << c.what;
    EXPECT_EQ(d.reqData, &messages.back()[0]) << c.what;
    EXPECT_EQ(d.columns, (std::vector<std::string>{"error_no", "error_info"})) << c.what;
    EXPECT_EQ(d.Value(0, "error_no"), c.errorNo) << c.what;
    EXPECT_EQ(d.Value(0, "error_info"), c.info) << c.what;
  }
}

TEST_F(AsyncE2E, PairWithoutAnswerFieldMapGivesAnEmptyAnswer) {
  ASSERT_EQ(Submit(406, kOrder), 0);
  Delivery d = Next();
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.errNo, 0);
  EXPECT_EQ(d.answer, "");
}

TEST_F(AsyncE2E, BothBackOffTextsAndTheLoginAfterThem) {
  std::string errBuf;
  const Fields wrong = {{"fund_account", "100001"}, {"password", "bad"}};
  EXPECT_EQ(Submit(301, wrong, &errBuf), -59);
  // The refusal at 9.999 s does not start the wait anew. At 10.000 s the next submission is still
  // refused, with the longer text, and that refusal ends the back-off: the one after it logs in at
  // the same clock time.
  m.AdvanceClock(9.999);
  EXPECT_EQ(Submit(301, kOrder, &errBuf), -59);
  EXPECT_EQ(errBuf, "登录失败:资金账户:100001,上次登录失败,请稍后再登录");
  m.AdvanceClock(0.001);
  EXPECT_EQ(Submit(301, kOrder, &errBuf), -59);
  EXPECT_EQ(errBuf, "登录失败:资金账户:100001,上次登录失败,请稍后再登录异步柜台");
  EXPECT_EQ(Submit(301, kOrder), 0);
  EXPECT_EQ(Next().errNo, 0);
}

TEST_F(AsyncE2E, LoginFailuresOfTheGateway) {
  struct Case {
    const char* what;
    std::string scenario;
    std::string text;
  };
  const Case cases[] = {
      {"no session", "[counter]\nallocate = 0\n", "登录失败:客户登陆获取会话失败!申请会话失败"},
      {"login call fails", "[function 610301]\nrun = 0\nmessage = link down\n",
       "登录失败:link down"},
  };
  for (const Case& c : cases) {
    // The reload also drops the back-off left by the previous case, which failed the login of the
    // same account; otherwise that text would come instead of the expected one.
    Start(Scenario716(), c.scenario);
    std::string errBuf;
    EXPECT_EQ(Submit(301, kOrder, &errBuf), -59) << c.what;
    EXPECT_EQ(errBuf, c.text) << c.what;
  }
}

TEST_F(AsyncE2E, CachedTokenIsCarriedByEveryRequest) {
  Start(Scenario716(), "[counter]\ntoken = 1\n");
  // All three are submitted before the first poll, yet the journal shows one login call: the later
  // two use the token of the first.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Submit(301, kOrder), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Next().errNo, 0) << "request " << i;
  EXPECT_EQ(Count(m.Journal(), ", 610301) -> "), 1);
}

TEST_F(AsyncE2E, ExplicitLoginRunsAndIsAnsweredLikeAnyRequest) {
  ASSERT_EQ(Submit(301, kOrder), 0);
  EXPECT_EQ(Next().errNo, 0);
  ASSERT_EQ(Submit(200, {{"account_content", "100001"}, {"password", "123456"}}), 0);
  Delivery d = Next();
  EXPECT_EQ(d.errNo, 0);
  EXPECT_EQ(d.rows, (std::vector<std::vector<std::string>>{{"900001"}}));
  // The login of 200 and its own request, besides the first login.
  EXPECT_EQ(Count(m.Journal(), ", 610301) -> "), 3);
}

TEST_F(AsyncE2E, CombinedRequestMergesBothReplies) {
  ASSERT_EQ(Submit(716, kMargin), 0);
  Delivery d = Next();
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.errNo, 0);
  EXPECT_EQ(d.columns, (std::vector<std::string>{"exchange", "code", "name", "rzjebl", "state",
                                                 "zt", "quantity", "available"}));
  // The quantity 0.000 in the second row is also what the merge gives when 631005 returns no rows
  // at all.
  EXPECT_EQ(d.rows, (std::vector<std::vector<std::string>>{
                        {"SH", "600000", "PFYH", "0.5", "2.000", "5", "150.000", "50"},
                        {"SZ", "000001", "PAYH", "0.7", "1.000", "3", "0.000", "0"}}));
}

TEST_F(AsyncE2E, CombinedRequestWaitsForItsLaterReply) {
  m.SimManualClock(true);
  Start(Scenario716("reply_delay = 100\n"));
  ASSERT_EQ(Submit(716, kMargin), 0);
  // The counter's clock stands still, so these 30 ms of real time do not bring the 100 ms reply
  // any closer; SimAdvance(100) makes it due.
  EXPECT_TRUE(NothingFor(30));
  m.SimAdvance(100);
  EXPECT_EQ(Next().rows.size(), 2u);
}

TEST_F(AsyncE2E, CombinedRequestWithASideWithoutRows) {
  struct Case {
    const char* function;
    size_t rows;
  };
  // The two sides are not equal. The rows come from 631007: without those of 631005 both stay and
  // show quantity 0.000, while without those of 631007 the answer keeps its eight columns but has
  // no row.
  for (const Case& c : {Case{"631005", 2}, Case{"631007", 0}}) {
    Start(WithoutRows(Scenario716(), c.function));
    ASSERT_EQ(Submit(716, kMargin), 0) << c.function;
    EXPECT_TRUE(NothingFor(20)) << c.function << ": answered within the grace";
    // A reply without rows is held for a grace of 4 s here too, and the combined answer waits with
    // it.
    m.AdvanceClock(4);
    Delivery d = Next();
    EXPECT_EQ(d.errNo, 0) << c.function;
    EXPECT_EQ(d.columns.size(), 8u) << c.function;
    EXPECT_EQ(d.rows.size(), c.rows) << c.function;
    if (c.rows) {
      EXPECT_EQ(d.Value(0, "quantity"), "0.000") << c.function;
    }
  }
}

TEST_F(AsyncE2E, CombinedRequestsTimeOutInMessageNumberOrderAcrossTheWrap) {
  Start(Scenario716("", "reply_delay = -1\n"));
  // A takes 268435453 (its counter requests 268435454 and 268435455), B one second later 1.
  m.SetLastMsgID(268435452);
  ASSERT_EQ(Submit(716, kMargin), 0);
  EXPECT_TRUE(NothingFor(20));  // 631007 in before the clock moves
  m.AdvanceClock(1);
  ASSERT_EQ(Submit(716, kMargin), 0);
  EXPECT_TRUE(NothingFor(20));
  // A is now 30.5 s old and B 29.5 s, on either side of the 30 s limit.
  m.AdvanceClock(29.5);
  // A's 631005 is given up and posted under its own number: put back, then dropped. A itself
  // waits behind the smaller number of B, which is not old enough yet.
  EXPECT_TRUE(NothingFor(200));
  // B reaches 30.1 s and no longer blocks A, so both end now, in the order of their numbers: B
  // with 1, then A with 268435453.
  m.AdvanceClock(0.6);
  Delivery first = Next();
  Delivery second = Next();
  EXPECT_EQ(first.errNo, -61);
  EXPECT_EQ(first.Value(0, "error_no"), "-9990");
  EXPECT_EQ(first.Value(0, "error_info"),
            "[前置机超时处理],ID[1]可能原因该消息柜台长时间未返回！2");
  // Start emptied messages, so front() is A's message and back() is B's.
  EXPECT_EQ(first.reqData, &messages.back()[0]);
  EXPECT_EQ(second.Value(0, "error_info"),
            "[前置机超时处理],ID[268435453]可能原因该消息柜台长时间未返回！1");
  EXPECT_EQ(second.reqData, &messages.front()[0]);
  const std::string log = m.LogText();
  EXPECT_EQ(Count(log, "-->重新添加:MSGID[268435455]已轮询次数：10\r\n"), 1);
  EXPECT_EQ(Count(log, "-->未找到原请求数据，释放应答数据MSDID[268435455]add:"), 1);
}

TEST_F(AsyncE2E, CombinedRequestWhoseSendFails) {
  struct Case {
    const char* what;
    std::string scenario716;
    std::string mapping;
    std::string text;
    std::string log;
  };
  std::string mapping = Fixture("async.KWFront");
  // Cuts the request field section of 631005 out of the mapping: everything from its header up to
  // the answer section of 631007, which has to come later in the file.
  const std::string noMap = mapping.substr(0, mapping.find("[RequestFields_716_631005]")) +
                            mapping.substr(mapping.find("[AnswerFields_716_631007]"));
  const Case cases[] = {
      {"first", Scenario716("run = 0\nmessage = busy7\n"), mapping, "向柜台请求失败:-61,busy7",
       "ExcFunctionAsyn716 执行失败:[631007]"},
      {"second", Scenario716("", "run = 0\nmessage = busy5\n"), mapping, "向柜台请求失败:-61,busy5",
       "ExcFunctionAsyn716 执行失败:[631005]"},
      {"second without request fields", Scenario716(), noMap,
       "向柜台请求失败:-61,前置机不支持柜台的功能号[631005]: 该功能号未配置716_631005",
       "ExcFunctionAsyn716 执行失败:[631005]"},
  };
  for (const Case& c : cases) {
    // Each reload starts the message numbers afresh, which is why every case finds MsgID[1] in the
    // log.
    Start(c.scenario716, "", c.mapping);
    std::string errBuf;
    EXPECT_EQ(Submit(716, kMargin, &errBuf), -61) << c.what;
    EXPECT_EQ(errBuf, c.text) << c.what;
    // What was filed of it expires: the first reply that walks the list after 20 s drops it.
    m.AdvanceClock(21);
    ASSERT_EQ(Submit(301, kOrder), 0);
    EXPECT_EQ(Next().errNo, 0) << c.what;
    const std::string log = m.LogText();
    EXPECT_EQ(Count(log, "-->" + c.log + "\r\n"), 1) << c.what;
    EXPECT_EQ(Count(log, "-->TMultiFunctionReuestLst超时，删除相应的内容MsgID[1]\r\n"), 1)
        << c.what;
    // A refused submission gets no answer later either, not even when its leftover entry expires.
    EXPECT_TRUE(NothingFor(20)) << c.what;
  }
}

TEST_F(AsyncE2E, ReplyThreadOutlivesNoUnloadAndTheLibraryLoadsAgain) {
  m.UnloadLibrary();
  // Threads of the library loaded by SetUp may still be on their way out.
  int before = platform::ThreadCount();
  // Samples for about a second and keeps the lowest thread count as the baseline; a count taken
  // too early would include leaving threads and let a leak go unnoticed below.
  for (int i = 0; i < 200; ++i, platform::SleepMs(5))
    before = std::min(before, platform::ThreadCount());
  for (int round = 0; round < 3; ++round) {
    Start();
    ASSERT_EQ(Submit(301, kOrder), 0) << round;
    ASSERT_EQ(Submit(410, kOrder), 0) << round;  // still pending at the unload
    EXPECT_EQ(Next().errNo, 0) << round;
    // Without this the check after the unload would prove nothing, as it would also hold if no
    // thread had ever started.
    EXPECT_GT(platform::ThreadCount(), before) << "the library's threads run";
    m.UnloadLibrary();
    EXPECT_EQ(m.OpenSessions(), 0) << round;
    // Threads that were leaving may take a moment to be gone.
    for (int i = 0; i < 2000 && platform::ThreadCount() > before; ++i) platform::SleepMs(1);
    EXPECT_LE(platform::ThreadCount(), before) << round;
  }
}

TEST_F(AsyncE2E, HostThatNeverPollsGetsEveryAnswerOnceWhenItDoes) {
  constexpr int kRequests = 200;
  for (int i = 0; i < kRequests; ++i) ASSERT_EQ(Submit(301, kOrder), 0);
  // Every reply collected and queued: the login's session and each request's are released.
  for (int i = 0; i < 5000 && m.CallCount("Fix_ReleaseSession") < kRequests + 1; ++i)
    platform::SleepMs(1);
  std::vector<int> seen(kRequests, 0);
  // Stopping at the first empty poll is right only because the wait above saw every session
  // released, so all answers are queued by now.
  for (Delivery d = m.ExecThreadFuncEx(); d.result == 0; d = m.ExecThreadFuncEx()) {
    // Counts deliveries by message address; a lost answer leaves a 0 and a repeated one a 2, and
    // both differ from the expected row of ones.
    for (int i = 0; i < kRequests; ++i) seen[i] += d.reqData == &messages[i][0];
    EXPECT_EQ(d.errNo, 0);
  }
  EXPECT_EQ(seen, std::vector<int>(kRequests, 1));
  EXPECT_EQ(m.ExecThreadFuncEx().pendingCount, 0);
}

// Several host threads submit while a thread runs synchronous requests and one polling thread
// collects: every request the library took ends exactly once (answer, error or time-out),
// none it refused ever comes back, and every gateway session goes back.
TEST_F(AsyncE2E, StressOfSubmittersPollerAndSynchronousCalls) {
  StartWith(Fixture("async_stress.scenario"), Fixture("async.KWFront"));
  constexpr int kSubmitters = 4;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  const Fields kOther = {{"fund_account", "100002"}, {"password", "bad"}};
  struct Kind {
    int func;
    const Fields* fields;
  };
  // One of nine is picked at random, so a third of the submissions are plain 301 orders. The rest
  // mix in the functions that the tests above drive into errors, time-outs and refused sends, the
  // combined request and a wrong password.
  const Kind kinds[] = {{301, &kOrder}, {301, &kOrder},  {301, &kOrder},
                        {403, &kOrder}, {404, &kOrder},  {410, &kOrder},
                        {412, &kOrder}, {716, &kMargin}, {301, &kOther}};

  std::mutex mu;
  std::unordered_map<const void*, int> delivered;  // guarded by mu
  // Both are sized before the threads start, and submitter t touches only sent[t] and accepted[t],
  // so they need no lock. The inner deque keeps each message at its address.
  std::vector<std::deque<std::string>> sent(kSubmitters);
  std::vector<std::vector<bool>> accepted(kSubmitters);
  std::atomic<int> acceptedCount{0}, deliveredCount{0}, failures{0};
  std::atomic<bool> stopPolling{false};

  std::thread poller([&] {
    while (!stopPolling.load()) {
      Delivery d;
      try {
        d = m.ExecThreadFuncEx();
      } catch (const std::exception&) {
        // An exception that left the thread function would end the whole process, so it is counted
        // and checked at the end.
        ++failures;
        continue;
      }
      if (d.result != 0) {
        std::this_thread::yield();
        continue;
      }
      std::lock_guard<std::mutex> g(mu);
      ++delivered[d.reqData];
      ++deliveredCount;
    }
  });
  std::thread synchronous([&] {
    while (std::chrono::steady_clock::now() < deadline)
      if (m.UniEntry(301, conn, kOrder).result != 0) ++failures;
  });
  std::vector<std::thread> submitters;
  for (int t = 0; t < kSubmitters; ++t)
    submitters.emplace_back([&, t] {
      // Fixed seeds give each submitter the same sequence of kinds in every run; only how far it
      // gets depends on timing.
      std::mt19937 random(static_cast<unsigned>(t + 1));
      while (std::chrono::steady_clock::now() < deadline) {
        const Kind& k = kinds[random() % (sizeof kinds / sizeof kinds[0])];
        // The message is stored before the call because its answer may reach the poller before
        // UnAsynEntryEx has returned.
        sent[t].push_back(RequestMessage(MakeRequest(*k.fields), 1).Build());
        int result = -1;
        try {
          result = m.UnAsynEntryEx(conn, k.func, sent[t].back());
        } catch (const std::exception&) {
          ++failures;
        }
        // Every message gets an entry, keeping the indexes of sent and accepted in step; a call
        // that raised leaves -1 and counts as refused.
        accepted[t].push_back(result == 0);
        if (result == 0) ++acceptedCount;
      }
    });
  for (auto& s : submitters) s.join();
  synchronous.join();

  // The replies that come are in after their delays; then the ones that never come are given
  // up and the front requests still pending time out.
  platform::SleepMs(200);
  // 31 s is beyond the 30 s limit even for the request submitted last.
  m.AdvanceClock(31);
  // The poller is still running and collects meanwhile. If an answer is missing the loop gives up
  // after some 30 s and the checks below report it.
  for (int i = 0; i < 30000 && deliveredCount.load() < acceptedCount.load(); ++i)
    platform::SleepMs(1);
  platform::SleepMs(100);  // anything delivered twice would come now
  stopPolling = true;
  poller.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(acceptedCount.load(), 500) << "too few requests to stress anything";
  std::lock_guard<std::mutex> g(mu);
  int wrong = 0;
  for (int t = 0; t < kSubmitters; ++t)
    for (size_t i = 0; i < sent[t].size(); ++i) {
      // An address that was never delivered counts as 0, which is right for a refused request and
      // wrong for an accepted one.
      auto it = delivered.find(&sent[t][i][0]);
      const int times = it == delivered.end() ? 0 : it->second;
      if (times != (accepted[t][i] ? 1 : 0)) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "requests that did not end exactly once";
  // Also catches a delivery whose address belongs to no sent message, which the loop above cannot
  // see.
  EXPECT_EQ(deliveredCount.load(), acceptedCount.load());
  EXPECT_EQ(m.OpenSessions(), 0);
  EXPECT_EQ(m.CallCount("Fix_AllocateSession"), m.CallCount("Fix_ReleaseSession"));
}

}  // namespace
}  // namespace zelk::testkit

namespace zelk::testkit {
namespace {

// The one test that waits a limit out in real time, against the library as hosts load it:
// a reply without rows is answered only after the 4 s grace.
TEST(AsyncE2EProduction, ReplyWithoutRowsWaitsOutTheGraceInRealTime) {
  const std::string production = BinFolder() + "production" + platform::kPathSep;
  FrontMachine m;
  m.SetMapping(Fixture("async.KWFront"));
  m.SetSettings("");
  WriteFileBytes(production + "FixApi.scenario", Fixture("async.scenario"));
  ASSERT_TRUE(m.LoadFrom(production));
  const int conn = m.AddConnect();
  std::string message = RequestMessage(MakeRequest(kOrder), 1).Build();
  // Read before the submission so that the measured time covers the whole grace. The unsigned
  // differences below stay right even if the tick count wraps.
  const uint32_t start = platform::TickCountMs();
  ASSERT_EQ(m.UnAsynEntryEx(conn, 403, message), 0);
  Delivery d;
  // The 15 s cap ends the loop if no answer ever comes; the result check after it then fails.
  while ((d = m.ExecThreadFuncEx()).result != 0 && platform::TickCountMs() - start < 15000)
    platform::SleepMs(5);
  const uint32_t waited = platform::TickCountMs() - start;
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.errNo, -60);
  // Leaves 100 ms of slack below the 4 s grace.
  EXPECT_GE(waited, 3900u);
  EXPECT_EQ(d.reqData, &message[0]);
  m.Unload();
}

}  // namespace
}  // namespace zelk::testkit
