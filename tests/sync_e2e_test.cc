// The synchronous path end to end: the built library loaded like a host, against the
// simulated counter, with the mapping file and settings of a small front machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "log/cipher.h"
#include "testing/front_machine.h"

namespace zelk::testkit {
namespace {

// The macro's folder is joined to the name as it stands, so it has to end with a path separator.
std::string Fixture(const std::string& name) {
  return ReadFileBytes(std::string(ZELK_TEST_FIXTURES) + name);
}

// Each search resumes behind the last match, so overlapping matches count once: "aa" is found once
// in "aaa". The text looked for must not be empty, or the search would stay at the same place
// forever.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

// Customer logins the counter received.
int Logins(const std::string& journal) { return Count(journal, ", 610301) -> "); }

// The order of the pairs matters: tests pick them by index, with [1] the password they replace and
// [2] the amount. The journal and log checks look for this password as text, so a change here has
// to be made there too.
const Fields kOrder = {{"fund_account", "100001"},
                       {"password", "123456"},
                       {"entrust_amount", "5"},
                       {"exchange_type", "1"},
                       {"branch_no", "0101"}};

// Each test runs against a library loaded afresh with its own mapping, settings and scenario, and
// starts with one open connection in conn. Tests that need other settings call Start again, which
// unloads what SetUp loaded.
class SyncE2E : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }
  // Sessions are counted before the unload, so the requests themselves must have given theirs
  // back. This covers each test here, including those whose requests fail, and for some it is the
  // check that matters most.
  void TearDown() override {
    EXPECT_EQ(m.OpenSessions(), 0) << "a gateway session was not released";
    m.Unload();
  }

  // The mapping, settings and scenario are put in place before Load, so that the library starts
  // with them. The extra scenario text is appended to the fixture as it stands and therefore
  // brings its own section heading. A failed load leaves only this function: a test that called it
  // from its body runs on.
  void Start(const std::string& settings, const std::string& scenarioExtra = "") {
    m.Unload();
    m.SetMapping(Fixture("sync.KWFront"));
    m.SetSettings(settings);
    m.SetScenario(Fixture("sync.scenario") + scenarioExtra);
    m.ClearLogs();
    ASSERT_TRUE(m.Load());
    conn = m.AddConnect();
    // Cleared after connecting, so that call counts and login counts in a test hold only what the
    // test itself caused.
    m.ClearJournal();
  }

  // Gives the text of the exception as a value, so that a test can compare it in one line. The
  // fallback text makes a call that raised nothing fail the comparison with a readable reason.
  std::string Raised(int func, int connNo, const Fields& f) {
    try {
      m.UniEntry(func, connNo, f);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(nothing raised)";
  }

  FrontMachine m;
  int conn = -1;
};

TEST_F(SyncE2E, WorkedExampleRoutesTranslatesAndDropsFilteredRows) {
  Answer a = m.UniEntry(301, conn, kOrder);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.columns, (std::vector<std::string>{"error_no", "stock_name", "amount"}));
  ASSERT_EQ(a.rows.size(), 2u);  // the row with FID_BETA 0 is dropped
  // The counter echoes the account and the amount; the amount column shows it a hundredfold, so
  // the 5 of the order becomes 500.
  EXPECT_EQ(a.rows[0], (std::vector<std::string>{"0", "100001", "500"}));
  EXPECT_EQ(a.rows[1], (std::vector<std::string>{"0", "kept", "700"}));
  // The answer starts with the column count in five digits and the row count in ten, each closed
  // by \x01: 6 + 11 = 17 bytes, here for 3 columns and 2 rows. The literal is in two pieces
  // because a hex escape takes in all hex digits that follow it, and the zeros would become part
  // of \x01.
  EXPECT_EQ(a.bytes.substr(0, 17), std::string("00003\x01") + "0000000002\x01");

  const std::string j = m.Journal();
  EXPECT_NE(j.find("\"SH\""), std::string::npos) << j;      // exchange_type 1 through Dict2GT
  EXPECT_NE(j.find("\"900001\""), std::string::npos) << j;  // <KHH> from the login
  // The counter needs the password for the login, but its clear text must not show up in the
  // journal.
  EXPECT_EQ(j.find("123456"), std::string::npos) << j;
}

// One host thread's requests reuse one work object, which keeps what it looked up in the
// previous request while the request's names come back alike: every layout reads its own values.
TEST_F(SyncE2E, RequestsOfChangingLayoutsReadTheirOwnValues) {
  struct Case {
    const char* what;
    Fields fields;
    std::vector<std::string> firstRow;  // the counter's echo, before the fixed row "kept"
  };
  const std::vector<std::string> dropped;  // FID_BETA 0: the echo row is filtered out
  // The sequence is part of the test, as a position kept from one request would mislead the next.
  // The amount stands at index 2, 2, 0, nowhere, 2 under a name in capitals, 3, and 2 again. Names
  // are matched by case, so the one in capitals counts as a missing field.
  const Case cases[] = {
      {"as usual", kOrder, {"0", "100001", "500"}},
      {"same names, other value",
       {kOrder[0], kOrder[1], {"entrust_amount", "7"}, kOrder[3]},
       {"0", "100001", "700"}},
      {"reordered",
       {{"entrust_amount", "9"}, kOrder[4], kOrder[3], kOrder[1], kOrder[0]},
       {"0", "100001", "900"}},
      {"without the field", {kOrder[0], kOrder[1], kOrder[3]}, dropped},
      {"name in other case", {kOrder[0], kOrder[1], {"ENTRUST_AMOUNT", "3"}, kOrder[3]}, dropped},
      {"a field more",
       {{"extra", "x"}, kOrder[0], kOrder[1], {"entrust_amount", "4"}},
       {"0", "100001", "400"}},
      {"as usual again", kOrder, {"0", "100001", "500"}},
  };
  // The second round starts with the same layout that ended the first, and runs the other cases
  // with whatever the whole first round left behind.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      Answer a = m.UniEntry(301, conn, c.fields);
      ASSERT_EQ(a.result, 0) << c.what;
      // The fixed row comes back for each request, so a request without a usable amount still
      // succeeds, with one row instead of two.
      std::vector<std::vector<std::string>> rows;
      if (!c.firstRow.empty()) rows.push_back(c.firstRow);
      rows.push_back({"0", "kept", "700"});
      EXPECT_EQ(a.rows, rows) << c.what;
    }
}

TEST_F(SyncE2E, RoutesSelectorCombinationAndFallback) {
  // Exchange type 2 has a combination of its own and is answered by route B. Type 3, put into the
  // same field below, has none and goes to the fallback, route A.
  Fields f = {{"fund_account", "100001"}, {"password", "123456"}, {"exchange_type", "2"}};
  EXPECT_EQ(m.UniEntry(302, conn, f).Value(0, "route"), "B");
  f[2].second = "3";
  EXPECT_EQ(m.UniEntry(302, conn, f).Value(0, "route"), "A");
}

struct ErrorCase {
  const char* name;
  int func;
  Fields fields;
  int result;
  std::string info;  // exact, or a prefix when prefixOnly
  bool prefixOnly;
};

// These failures come back as a normal answer of one error row, not as an exception. The number
// stands both in the result and in error_no: -59 for a login refused during a business request,
// -60 for no rows, -61 for the rest.
TEST_F(SyncE2E, RequestFailuresBecomeErrorAnswers) {
  // This login is accepted, so a case that uses these fields fails for the reason it names and not
  // for its password.
  const Fields ok = {{"fund_account", "100001"}, {"password", "123456"}, {"amount", "5"}};
  const ErrorCase cases[] = {
      {"wrong password",
       301,
       {{"fund_account", "100001"}, {"password", "bad"}},
       -59,
       "柜台返回错误号：",
       true},
      {"no rows", 403, ok, -60, "无查询结果", false},
      {"counter error", 404, ok, -61, "insufficient funds", false},
      {"not served", 500, ok, -61, "请检查柜台是否已断开!", false},
      {"no answer field list", 405, ok, -61, "柜台的应答字段未配置", false},
      {"unknown kind", 409, ok, -61,
       "[409]不支持该业务或配置错误:FID_T:5,sType:9,请求不支持的设置类型!字段名[FID_T]"
       "设置类型iType:9",
       false},
      {"not an integer",
       410,
       {{"fund_account", "100001"}, {"password", "123456"}, {"amount", "12a"}},
       -61,
       "[410]不支持该业务或配置错误:FID_SL:12a,sType:1,",
       true},
      {"a password that is no integer, not quoted back",
       410,
       {{"fund_account", "100001"}, {"password", "123456"}, {"new_password", "12a4x6"}},
       -61,
       "[410]不支持该业务或配置错误:FID_XMM:***,sType:1,'***' is not a valid integer value",
       false},
      {"no request field map", 412, ok, -61,
       "[412]不支持该业务或配置错误:RequestFields_412_700017未配置", false},
      {"empty not-null field",
       403,
       {{"password", "123456"}, {"account_content", "100001"}},
       -61,
       "[403]不支持该业务或配置错误:FID_ZJZH:,sType:3,字段(fund_account,)转换失败！",
       false},
  };
  for (const ErrorCase& c : cases) {
    Answer a = m.UniEntry(c.func, conn, c.fields);
    EXPECT_EQ(a.result, c.result) << c.name;
    ASSERT_EQ(a.columns, (std::vector<std::string>{"error_no", "error_info"})) << c.name;
    EXPECT_EQ(a.Value(0, "error_no"), std::to_string(c.result)) << c.name;
    // A prefix is enough where the text goes on with a part this table does not fix.
    if (c.prefixOnly)
      EXPECT_EQ(a.Value(0, "error_info").rfind(c.info, 0), 0u)
          << c.name << ": " << a.Value(0, "error_info");
    else
      EXPECT_EQ(a.Value(0, "error_info"), c.info) << c.name;
  }
  // The failing password field's value and its default stay out of the log.
  std::string log;
  // The entry may not be on disk yet when UniEntry returns, so the log is read again until it
  // shows up, 50 times at most. If it never does, the check below fails and prints what was there.
  for (int i = 0; i < 50 && log.find("sFieldName:FID_XMM") == std::string::npos; ++i)
    log = m.LogText(200);
  // Finding the masked default first proves that the entry was written; without that, the search
  // for secrets would also pass on an empty log.
  EXPECT_NE(log.find("sDefaultValue:***"), std::string::npos) << log;
  for (const char* secret : {"12a4x6", "654321"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
}

struct GapCase {
  int func;
  std::string logged;  // a whole line of the log
};

// The host sees little or nothing of a gap in the mapping file, so the log has to name the
// function and the section to mend. The arrow before and the line end after the text make sure
// that nothing else stands in the line.
TEST_F(SyncE2E, ConfigurationGapsAreLoggedWithTheirSection) {
  const GapCase cases[] = {
      {500, "[500]映射文件中[AsynFunc]节没有该功能号"},
      {412, "[412]_700017,映射文件中[RequestFields_412_700017]节不存在或为空"},
      {408, "[408]_700016,映射文件中[AnswerFields_408_700016]节不存在或为空,应答为空"},
      {405, "[405]_700014,映射文件中[AnswerFieldList_700014]节不存在或为空"},
  };
  for (const GapCase& c : cases) m.UniEntry(c.func, conn, kOrder);
  std::string log;
  // Function 405 is requested last, so its line is the one to wait for. A case added behind it in
  // the table has to become the awaited one.
  for (int i = 0; i < 50 && log.find("[AnswerFieldList_700014]") == std::string::npos; ++i)
    log = m.LogText(100);
  for (const GapCase& c : cases)
    EXPECT_NE(log.find("-->" + c.logged + "\r\n"), std::string::npos) << c.func << "\n" << log;
}

TEST_F(SyncE2E, FunctionNotServedMakesNoGatewayCall) {
  m.UniEntry(500, conn, kOrder);
  // The function number is refused before a session is allocated, so an unserved function costs
  // the counter nothing.
  EXPECT_EQ(m.CallCount("Fix_AllocateSession"), 0);
}

// Unlike the failures above, these leave UniEntry as exceptions, with the name of the export in
// front of the message.
TEST_F(SyncE2E, SystemFailuresAreRaisedWithTheirStep) {
  EXPECT_EQ(Raised(301, conn + 5, kOrder),
            "UniEntry:List index out of bounds (" + std::to_string(conn + 5) + ")");
  EXPECT_EQ(Raised(411, conn, kOrder), "UniEntry:前置接口不支持该功能号! 功能号=411");
  // This account has no token on the connection yet, so a login is needed and the password column
  // is missed. With a token kept, the same request would do without it.
  EXPECT_EQ(Raised(301, conn, {{"fund_account", "100002"}}), "UniEntry:找不到列 password");
  EXPECT_EQ(Raised(407, conn, kOrder).rfind("UniEntry:", 0), 0u);
  try {
    m.UniEntryRaw(301, conn, "garbage");
    FAIL() << "nothing raised";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "UniEntry:解包列个数错误");
  }
  // Comes last because it frees the record that the calls above use. The number stays within the
  // list, so the message differs from the one for a number out of bounds.
  m.DelConnect(conn);
  EXPECT_EQ(Raised(301, conn, kOrder), "UniEntry:尚未连接成功!");
}

TEST_F(SyncE2E, MissingAnswerFieldMapGivesAnEmptyAnswer) {
  // The gap is not an error for the host: the result is 0 and the answer has no bytes at all, not
  // even the column and row counts.
  Answer a = m.UniEntry(408, conn, kOrder);
  EXPECT_EQ(a.result, 0);
  EXPECT_TRUE(a.bytes.empty());
}

TEST_F(SyncE2E, AnswerLargerThanTheHostBufferComesBackInAGrownBuffer) {
  Fields f = {{"fund_account", "100001"}, {"password", "123456"}, {"position_str", "20"}};
  // The host offers 64 bytes for 100 rows of 20 columns. The library has to hand back another
  // buffer, and both the pointer and the capacity must tell the host so.
  Answer a = m.UniEntry(401, conn, f, 64);
  ASSERT_EQ(a.result, 0);
  EXPECT_TRUE(a.moved);
  EXPECT_GT(a.capacity, 64);
  ASSERT_EQ(a.rows.size(), 100u);
  EXPECT_EQ(a.columns.size(), 20u);
  EXPECT_EQ(a.Value(99, "c1"), "a99");
  EXPECT_EQ(a.Value(0, "c20"), "21");  // FID_BROWINDEX: the next paging position
}

TEST_F(SyncE2E, AnswerLargerThanTheWorkBufferGrowsItForLaterCalls) {
  // 1100 rows with 1000 characters of fill each make at least 1100000 bytes, more than the 1048576
  // checked below. The second turn shows that a call after the growth gets a full answer as well.
  for (int i = 0; i < 2; ++i) {
    Answer a = m.UniEntry(402, conn, kOrder);
    ASSERT_EQ(a.result, 0);
    EXPECT_GT(a.bytes.size(), 1048576u);
    ASSERT_EQ(a.rows.size(), 1100u);
    EXPECT_EQ(a.Value(1099, "n"), "1099");
    EXPECT_EQ(a.Value(0, "fill").size(), 1000u);
  }
}

TEST_F(SyncE2E, HostWithoutABufferGetsOneUnlessItClaimsRoom) {
  const std::string request = MakeRequest(kOrder);
  try {
    // No buffer but a claimed size of 256 is a contradiction in the host's call. It is raised
    // before a session is allocated, as the call count below shows.
    m.UniEntryRaw(301, conn, request, 256, true);
    FAIL() << "nothing raised";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "UniEntry:AnsBuf is NULL but AnsSize is 256");
  }
  EXPECT_EQ(m.CallCount("Fix_AllocateSession"), 0);

  // With size 0 the missing buffer is allowed and the library supplies one. Its capacity must be
  // greater than the answer, not just equal to it.
  Answer a = m.UniEntryRaw(301, conn, request, 0, true);
  ASSERT_EQ(a.result, 0);
  EXPECT_TRUE(a.moved);
  EXPECT_GT(a.capacity, static_cast<int32_t>(a.bytes.size()));
  EXPECT_EQ(a.rows.size(), 2u);
}

TEST_F(SyncE2E, ExplicitLoginChecksThePasswordAndCachesNoToken) {
  const Fields login = {{"account_content", "100001"}, {"password", "123456"}};
  // Function 200 exists to check a password, so a repeated call has to reach the counter again:
  // two calls, two logins. Answering the second from a kept token would confirm a password nobody
  // checked.
  for (int i = 0; i < 2; ++i) {
    Answer a = m.UniEntry(200, conn, login);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.Value(0, "error_no"), "0");
    EXPECT_EQ(a.Value(0, "error_info"), "登录成功");
  }
  EXPECT_EQ(Logins(m.Journal()), 2);

  // A refused explicit login gives -61, where a business request whose login is refused gives -59;
  // the counter's message starts alike in both.
  Answer bad = m.UniEntry(200, conn, {{"account_content", "100001"}, {"password", "nope"}});
  EXPECT_EQ(bad.result, -61);
  EXPECT_EQ(bad.Value(0, "error_info").rfind("柜台返回错误号：", 0), 0u);
}

TEST_F(SyncE2E, TokensAreKeptPerConnectionAndAccount) {
  Fields a1 = {{"fund_account", "100001"}, {"password", "123456"}, {"exchange_type", "1"}};
  Fields a2 = {{"fund_account", "100002"}, {"password", "654321"}, {"exchange_type", "1"}};
  // The count of logins follows the pairs of connection and account. Three requests of the first
  // account need one login, the third even without a password; the second account makes it two;
  // the first account on another connection makes it three, since tokens are not shared between
  // connections.
  m.UniEntry(302, conn, a1);
  m.UniEntry(302, conn, a1);
  m.UniEntry(302, conn,
             {{"fund_account", "100001"}, {"exchange_type", "1"}});  // no password column
  EXPECT_EQ(Logins(m.Journal()), 1);
  m.UniEntry(302, conn, a2);
  EXPECT_EQ(Logins(m.Journal()), 2);
  int other = m.AddConnect();
  m.UniEntry(302, other, a1);
  EXPECT_EQ(Logins(m.Journal()), 3);
}

TEST_F(SyncE2E, AnotherPasswordThanTheCachedTokensLogsInAgain) {
  ASSERT_EQ(m.UniEntry(301, conn, kOrder).result, 0);
  Fields wrong = kOrder;
  wrong[1].second = "999999";
  // A kept token must not let a wrong password through. The different password forces a second
  // login, which the counter refuses; the count of 2 includes that refused attempt.
  EXPECT_EQ(m.UniEntry(301, conn, wrong).result, -59);
  EXPECT_EQ(Logins(m.Journal()), 2);
}

struct VersionCase {
  const char* versionId;
  int logins;
  int tokensSet;
};

TEST_F(SyncE2E, VersionIdChoosesLoginAndToken) {
  // With 0 there is neither a login nor a token, with 1 there are both, and with 2 there is a
  // login but no Fix_SetToken call. Each case starts the library anew, so no token of the case
  // before can hide a login.
  const VersionCase cases[] = {{"0", 0, 0}, {"1", 1, 1}, {"2", 1, 0}};
  for (const VersionCase& c : cases) {
    Start(std::string("[Set]\nVersionId=") + c.versionId + "\n");
    Answer a = m.UniEntry(
        302, conn, {{"fund_account", "100001"}, {"password", "123456"}, {"exchange_type", "2"}});
    EXPECT_EQ(a.result, 0) << c.versionId;
    EXPECT_EQ(Logins(m.Journal()), c.logins) << c.versionId;
    EXPECT_EQ(m.CallCount("Fix_SetToken"), c.tokensSet) << c.versionId;
  }
}

struct StationCase {
  const char* settings;
  const char* expected;
};

TEST_F(SyncE2E, StationInformationIsSentInTheConfiguredForm) {
  // In the third form the bars of sSetMac come out as commas. CPU1 and PART1 are the first and the
  // sixth part of vc_entrust_site_ext, so the empty-looking parts between them must keep their
  // places.
  const StationCase cases[] = {
      {"[Set]\nStationType=1\n", "IP:10.0.0.5,MAC:00-1A-2B-3C-4D-5E"},
      {"[Set]\nStationType=2\n", "[10.0.0.5]_[00-1A-2B-3C-4D-5E]_[WD123]"},
      {"[Set]\nStationType=20\nsSetMac=%IP%|%CPU%|%HDPT%\n", "10.0.0.5,CPU1,PART1"},
  };
  for (const StationCase& c : cases) {
    Start(c.settings);
    Fields f = {{"fund_account", "100001"},    {"password", "123456"},
                {"exchange_type", "2"},        {"branch_no", "0101"},
                {"vc_entrust_ip", "10.0.0.5"}, {"vc_entrust_station", "00-1A-2B-3C-4D-5E"},
                {"vc_entrust_dkid", "WD123"},  {"vc_entrust_site_ext", "CPU1|a|b|c|d|PART1"}};
    ASSERT_EQ(m.UniEntry(302, conn, f).result, 0);
    // The quotes are part of the search, so the whole value sent has to match and not just a piece
    // of it.
    EXPECT_NE(m.Journal().find(std::string("\"") + c.expected + "\""), std::string::npos)
        << c.settings << m.Journal();
  }
}

TEST_F(SyncE2E, IntegerWthWithoutValueIsSentAsZero) {
  // The request holds nothing but the login, so the 0 in the answer cannot come from the host.
  Answer a = m.UniEntry(406, conn, {{"fund_account", "100001"}, {"password", "123456"}});
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.Value(0, "x"), "0");
}

TEST_F(SyncE2E, ConnectionNumbersAreReusedLowestFirstWithTheirTokensCleared) {
  int c1 = m.AddConnect();
  int c2 = m.AddConnect();
  ASSERT_EQ(c2, c1 + 1);
  m.UniEntry(302, c2, {{"fund_account", "100001"}, {"password", "123456"}, {"exchange_type", "1"}});
  EXPECT_EQ(m.DelConnect(c2), 0);
  EXPECT_EQ(m.AddConnect(), c2);
  // The connection number is the same as before, but the token went with the closed connection.
  // The account has to log in again, which makes two logins; a count of 1 would mean that a new
  // connection inherited an old one's token.
  m.UniEntry(302, c2, {{"fund_account", "100001"}, {"exchange_type", "1"}, {"password", "123456"}});
  EXPECT_EQ(Logins(m.Journal()), 2);
}

TEST_F(SyncE2E, AtMost128ConnectionRecordsEvenWhenSomeAreFree) {
  // Numbers start at 0, so the record numbered 127 is the 128th.
  while (m.AddConnect() < 127) {
  }
  // The limit counts records and not open connections: with 128 of them the next connect is
  // refused, although number 5 is free. Below the limit a free record is reused, as the test of
  // the connection numbers shows.
  EXPECT_EQ(m.DelConnect(5), 0);
  try {
    m.AddConnect();
    FAIL() << "nothing raised";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "超出最大连接数");
  }
}

TEST_F(SyncE2E, TestAndCloseConnections) {
  EXPECT_EQ(m.TestConnect(conn), 0);
  EXPECT_EQ(m.DelConnect(conn), 0);
  // Cleared so that the counts below cover only the calls on the freed record. Closing it a second
  // time still returns 0 but must not reach the gateway.
  m.ClearJournal();
  EXPECT_EQ(m.TestConnect(conn), -1);  // free record: no gateway call
  EXPECT_EQ(m.DelConnect(conn), 0);
  EXPECT_EQ(m.CallCount("Fix_AllocateSession"), 0);
  EXPECT_EQ(m.CallCount("Fix_Close"), 0);
}

TEST_F(SyncE2E, FailedTestConnectReleasesItsSession) {
  // The scenario lets the function behind the connection test fail. That its session is released
  // all the same is checked in TearDown.
  Start("", "\n[function 601012]\nrun = 0\nmessage = down\n");
  EXPECT_EQ(m.TestConnect(conn), -1);
}

TEST_F(SyncE2E, RefusedConnectionRaisesAndFreesTheRecord) {
  Start("", "\n[counter]\nrefuse = 10.9.9.9@9100/tcp\n");
  try {
    m.AddConnect("10.9.9.9");
    FAIL() << "nothing raised";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "连接不成功!0");
  }
  // The refused attempt must have given its record back, so the next connection gets conn + 1 and
  // not conn + 2. Blanks around the address do no harm.
  EXPECT_EQ(m.AddConnect(" 127.0.0.1 "), conn + 1);
}

// The password as a host enciphers it with the given key.
std::string EncipherWith(const CipherKey& key, const std::string& password) {
  // The key is shared state that EncipherText reads, so the default is put back before returning.
  // Nothing else may encipher with the key at the same time.
  SetCipherKey(key);
  const std::string c = EncipherText(password);
  SetCipherKey(DefaultCipherKey());
  return c;
}

struct CipherKeyCase {
  const char* settings;
  CipherKey hostKey;
  int result;  // 0: the counter got the clear password; -59: it did not
};

TEST_F(SyncE2E, EncipheredPasswordReachesTheCounterInClearUnderTheConfiguredKey) {
  const CipherKey configured = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD};
  // Hex digits count in either case. In the third case host and library hold different keys, so
  // the counter gets something other than the password and refuses the login; the last case shows
  // that without a setting the default key applies.
  const CipherKeyCase cases[] = {
      {"[Set]\nCipherKey=0123456789ABCD\n", configured, 0},
      {"[Set]\nCipherKey=0123456789abcd\n", configured, 0},
      {"[Set]\nCipherKey=0123456789ABCD\n", DefaultCipherKey(), -59},
      {"", DefaultCipherKey(), 0},
  };
  for (const CipherKeyCase& c : cases) {
    Start(c.settings);
    Fields f = kOrder;
    f[1].second = EncipherWith(c.hostKey, "123456");
    EXPECT_EQ(m.UniEntry(301, conn, f).result, c.result) << c.settings;
    // The stand-in checks field 598 through its own Fix_Encode reversal.
    EXPECT_EQ(Logins(m.Journal()), 1) << c.settings;
  }
}

TEST_F(SyncE2E, NoPasswordOrTokenReachesTheLog) {
  Start("[Set]\nConnUser=front\nConnPwd=conn-secret-77\n");
  m.UniEntry(301, conn, kOrder);
  m.UniEntry(200, conn, {{"account_content", "100002"}, {"password", "654321"}});
  m.UniEntry(301, conn, {{"fund_account", "200001"}, {"password", "abc-wrong"}});
  const std::string log = m.LogText();
  // An empty log would pass the search for secrets below, so there must be at least one entry.
  ASSERT_NE(log.find("-->"), std::string::npos) << "no log written";
  for (const char* secret : {"123456", "654321", "abc-wrong", "conn-secret-77", "TK-"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  // Logs are cleared before the load, so the line about the connection password written while
  // connecting is still there, and it must be masked.
  EXPECT_NE(log.find("sConnPwd:***"), std::string::npos);
}

TEST_F(SyncE2E, HostThreadsMayCallAtOnce) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      Fields f = {{"fund_account", t % 2 ? "100001" : "100002"},
                  {"password", t % 2 ? "123456" : "654321"},
                  {"exchange_type", "2"}};
      for (int i = 0; i < 20; ++i) {
        // An exception that leaves a thread's function ends the whole process, so each one is
        // caught here and counted as a failure.
        try {
          if (m.UniEntry(302, conn, f).Value(0, "route") != "B") failures++;
        } catch (const std::exception&) {
          failures++;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// Host threads on two connections, several accounts and functions at once, each answer
// checked against its own request: the first uses of the field maps, the logins and the
// answers run side by side and nothing crosses from one call to another.
TEST_F(SyncE2E, HostThreadsGetTheAnswersOfTheirOwnRequests) {
  const int conns[] = {conn, m.AddConnect()};
  m.SetMapping(Fixture("sync.KWFront"));  // rewritten: the field maps are read anew, at once
  constexpr int kThreads = 6, kEach = 8;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The remainders by 3 and by 2 together put both accounts on both connections: threads 0 and
      // 3 use the second account, one on each connection, and the other four share the first.
      const std::string account = t % 3 ? "100001" : "100002";
      const std::string password = t % 3 ? "123456" : "654321";
      const int c = conns[t % 2];
      for (int i = 0; i < kEach; ++i) {
        // Numbers do not overlap between threads: thread 2 sends 201 to 208 and expects 202 to
        // 209. An answer that went to the wrong thread therefore shows in column c20.
        const int position = t * 100 + i + 1;  // the counter gets the next one
        try {
          const Answer order = m.UniEntry(
              301, c, {{"fund_account", account}, {"password", password}, {"entrust_amount", "5"}});
          if (order.result != 0 || order.Value(0, "stock_name") != account) wrong++;
          const Answer query = m.UniEntry(401, c,
                                          {{"fund_account", account},
                                           {"password", password},
                                           {"position_str", std::to_string(position)}},
                                          256);
          if (query.result != 0 || query.rows.size() != 100 ||
              query.Value(99, "c20") != std::to_string(position + 1) ||
              query.Value(99, "c1") != "a99")
            wrong++;
        } catch (const std::exception&) {
          wrong++;
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

// While one request waits on a counter that takes 8 s to answer, host threads on the same and
// on another connection are answered. The counter's clock stands still, so the slow request is
// provably inside Fix_Run the whole time the others are served: they take none of the counter's
// time, where the slow one has all of its 8 s still to go.
TEST_F(SyncE2E, SlowCounterCallHoldsUpOnlyItsOwnCaller) {
  Start("", "[function 700018]\nlatency = 8000\nrow = 1=slow\n");
  const int other = m.AddConnect();
  ASSERT_EQ(m.UniEntry(301, conn, kOrder).result, 0);  // logged in, so no login runs below
  ASSERT_EQ(m.UniEntry(301, other, kOrder).result, 0);
  m.SimManualClock(true);
  // The two orders above also went through Fix_Run. Without clearing their calls, the wait below
  // would end before the slow request had reached the counter.
  m.ClearJournal();

  std::atomic<bool> slowDone{false};
  Answer slow;
  std::thread slowCaller([&] {
    try {
      slow = m.UniEntry(413, conn, kOrder);
    } catch (const std::exception&) {
      slow.result = 1;
    }
    slowDone = true;
  });
  // A generous bound on the machine's time, only so that a failure does not hang the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (m.CallCount("Fix_Run") < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(m.CallCount("Fix_Run"), 1) << "the slow request did not reach the counter";

  constexpr int kThreads = 3, kEach = 10;
  std::atomic<int> answered{0}, wrong{0};
  std::vector<std::thread> others;
  for (int t = 0; t < kThreads; ++t)
    others.emplace_back([&, t] {
      // Threads 0 and 2 share the connection of the slow request, thread 1 uses the other one.
      const int c = t % 2 ? other : conn;
      for (int i = 0; i < kEach; ++i) {
        try {
          const Answer a = m.UniEntry(301, c, kOrder);
          if (a.result != 0 || a.Value(0, "stock_name") != "100001") wrong++;
        } catch (const std::exception&) {
          wrong++;
        }
        // Counted for failed requests too, otherwise a single failure would keep the loop below
        // waiting until the deadline.
        answered++;
      }
    });
  while (answered < kThreads * kEach && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Both values are taken before the clock moves; afterwards the slow request may finish and they
  // would prove nothing.
  const int answeredMeanwhile = answered;
  const bool slowStillWaiting = !slowDone;

  m.SimAdvance(8000);  // the counter answers the slow request now, and releases any waiting
  for (auto& th : others) th.join();
  slowCaller.join();
  // The clock runs again before the checks and the teardown, whatever the outcome.
  m.SimManualClock(false);

  EXPECT_EQ(answeredMeanwhile, kThreads * kEach) << "requests waited behind the slow one";
  EXPECT_TRUE(slowStillWaiting);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(slow.result, 0);
  EXPECT_EQ(slow.Value(0, "answer"), "slow");
}

}  // namespace
}  // namespace zelk::testkit
