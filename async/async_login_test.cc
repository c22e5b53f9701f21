// The asynchronous login through UnAsynEntryEx: one login per account and connection, the
// token carried by every request, the 10 s back-off after a failed login, and the token of
// an account that no failed login can take away.
#include "async/async_login.h"

#include <gtest/gtest.h>

#include "async/async_test_support.h"

namespace zelk::async_test {
namespace {

const Fields kWrongPassword = {{"fund_account", "100001"}, {"password", "bad"}, {"amount", "5"}};
const std::string kRefused =
    "登录失败:执行Fix_Run柜台返回错误号:-102,:wrong password for account 100001";
const std::string kWait = "登录失败:资金账户:100001,上次登录失败,请稍后再登录";
const std::string kWaited = "登录失败:资金账户:100001,上次登录失败,请稍后再登录异步柜台";

class AsyncLogin : public AsyncTest {
 protected:
  // Counts the journal's requests to 610301, so the request that function 200 itself sends there
  // is included as well as the logins.
  int Logins() { return Count(Counter::Get().Journal(), ", 610301) -> "); }
  // Runs the reply collection and delivers every answer; the error numbers delivered.
  std::vector<int32_t> Answers() {
    std::vector<int32_t> codes;
    // Waits for one queued answer per pending request, so the loop below does not stop early on a
    // reply still under way.
    PollUntilQueued(static_cast<size_t>(PendingFront()));
    for (Delivery d = Deliver(); d.result == 0; d = Deliver()) codes.push_back(d.errNo);
    return codes;
  }
};

TEST_F(AsyncLogin, AccountLogsInOnceAndEveryRequestCarriesTheToken) {
  Start("[counter]\ntoken = 1\n");  // the counter refuses a request without a valid token
  EXPECT_EQ(Submit(301, kOrder).result, 0);
  EXPECT_EQ(Submit(301, kOrder).result, 0);
  Fields noPassword = {{"fund_account", "100001"}, {"amount", "5"}};
  EXPECT_EQ(Submit(301, noPassword).result, 0);  // the cached token serves without one
  EXPECT_EQ(Logins(), 1);
  EXPECT_EQ(Counter::Get().Calls("Fix_SetToken"), 3);
  EXPECT_EQ(Answers(), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(AsyncLogin, VersionIdDecidesTokenAndLogin) {
  struct Case {
    int versionId;
    int logins;     // for two requests of one account
    int setTokens;  // Fix_SetToken calls
  };
  // 1 caches the counter's token and sends it with both requests. 0 caches the account number,
  // which spares the second login but is not sent. 2 stores an empty token, which does not count
  // as cached, so both requests log in.
  const Case cases[] = {{1, 1, 2}, {0, 1, 0}, {2, 2, 0}};
  for (const Case& c : cases) {
    Start("", c.versionId);
    EXPECT_EQ(Submit(301, kOrder).result, 0);
    EXPECT_EQ(Submit(301, kOrder).result, 0);
    EXPECT_EQ(Logins(), c.logins) << "VersionId " << c.versionId;
    EXPECT_EQ(Counter::Get().Calls("Fix_SetToken"), c.setTokens) << "VersionId " << c.versionId;
    EXPECT_EQ(Answers(), (std::vector<int32_t>{0, 0})) << "VersionId " << c.versionId;
  }
}

TEST_F(AsyncLogin, FailedLoginHoldsTheAccountBackForTenSeconds) {
  EXPECT_EQ(Submit(301, kWrongPassword).errBuf, kRefused);
  clock.Advance(5);
  EXPECT_EQ(Submit(301, kOrder).errBuf, kWait);
  // 5 + 4.999 s is 9.999 s after the failure, still inside the limit; the 0.001 s that follows
  // reaches 10 exactly, which already counts as over.
  clock.Advance(4.999);
  EXPECT_EQ(Submit(301, kOrder).errBuf, kWait);
  clock.Advance(0.001);
  EXPECT_EQ(Submit(301, kOrder).errBuf, kWaited);  // and the marker is gone
  EXPECT_EQ(Submit(301, kOrder).result, 0);
  // The refused login and the last one; the three submissions held back in between never reached
  // the counter.
  EXPECT_EQ(Logins(), 2);
}

TEST_F(AsyncLogin, BackOffIsTenSecondsAcrossMidnightAndDays) {
  struct Case {
    const char* what;
    double failedAt;
    double laterSeconds;
    std::string text;
  };
  const double lateEvening = EncodeDateTime(2024, 3, 1, 23, 59, 55, 0);
  const double afternoon = EncodeDateTime(2024, 3, 1, 13, 59, 55, 0);
  // 23:59:55 plus 9 s is 00:00:04 the next day and plus 10 s is 00:00:05; 13:59:55 plus 19 h 5 s
  // is 09:00:00. In each case the later time of day is the smaller one, so a comparison without
  // the date would go wrong.
  const Case cases[] = {
      {"9 s, past midnight", lateEvening, 9, kWait},
      {"10 s, past midnight", lateEvening, 10, kWaited},
      {"next morning", afternoon, 19 * 3600 + 5, kWaited},
  };
  for (const Case& c : cases) {
    // Starts afresh, since a marker kept by the case before would refuse the login that has to
    // fail here.
    Start("");
    clock.Set(c.failedAt);
    EXPECT_EQ(Submit(301, kWrongPassword).errBuf, kRefused) << c.what;
    clock.Advance(c.laterSeconds);
    EXPECT_EQ(Submit(301, kOrder).errBuf, c.text) << c.what;
  }
}

TEST_F(AsyncLogin, FailedLoginWithAnotherPasswordLeavesTheTokenInPlace) {
  testkit::LogCapture log;
  EXPECT_EQ(Submit(301, kOrder).result, 0);
  EXPECT_EQ(Submit(301, kWrongPassword).errBuf, kRefused);  // another password logs in again
  EXPECT_EQ(Submit(301, kWrongPassword).errBuf, kRefused);  // and is never held back
  EXPECT_EQ(Submit(301, kOrder).result, 0);                 // the owner's token still serves
  EXPECT_EQ(Logins(), 3);
  EXPECT_EQ(Answers(), (std::vector<int32_t>{0, 0}));
  // Neither the password nor a token may reach the log, whichever way the logins end.
  for (const std::string& t : log.Texts()) {
    EXPECT_EQ(t.find("123456"), std::string::npos) << t;
    EXPECT_EQ(t.find("TK-"), std::string::npos) << t;
  }
}

TEST_F(AsyncLogin, ExplicitLoginLogsInWhateverIsCached) {
  const Fields login = {{"account_content", "100001"}, {"password", "123456"}};
  const Fields badLogin = {{"account_content", "100001"}, {"password", "bad"}};
  EXPECT_EQ(Submit(301, kOrder).result, 0);
  EXPECT_EQ(Submit(200, login).result, 0);
  EXPECT_EQ(Logins(), 3);  // the login, then 200's own request to 610301
  EXPECT_EQ(Submit(200, badLogin).errBuf, kRefused);
  EXPECT_EQ(Submit(301, kOrder).result, 0);  // token kept: no login, no back-off
  // Only the bad explicit login adds to the count: it is refused, so no request of its own
  // follows, and the order after it uses the kept token.
  EXPECT_EQ(Logins(), 4);
}

TEST_F(AsyncLogin, RefusalsWithoutACounterAnswerStoreNoMarker) {
  Start("[counter]\nallocate = 0\n");
  testkit::LogCapture log;
  EXPECT_EQ(Submit(301, kOrder).errBuf, "登录失败:客户登陆获取会话失败!申请会话失败");
  EXPECT_EQ(
      log.Count("SendID[77]登录失败-FID_KHH:100001,FID_JYMM:***,客户登陆获取会话失败!申请会话失败"),
      1);
  // The same text again, not the back-off text, shows that the first refusal stored no marker.
  EXPECT_EQ(Submit(301, kOrder).errBuf, "登录失败:客户登陆获取会话失败!申请会话失败");
}

TEST_F(AsyncLogin, RequestWithoutPasswordLogsInWithAnEmptyOne) {
  const Fields noPassword = {{"fund_account", "100001"}, {"amount", "5"}};
  // An absent password field is no error in itself: the login goes out with an empty password and
  // the counter refuses it.
  EXPECT_EQ(Submit(301, noPassword).errBuf, kRefused);
}

TEST_F(AsyncLogin, LogLinesOfALogin) {
  testkit::LogCapture log;
  EXPECT_EQ(Submit(301, kOrder).result, 0);
  EXPECT_EQ(Submit(301, kOrder).result, 0);
  // Moves the clock to 10:00:01, the time that shows in the marker on the last expected line.
  clock.Advance(1);
  EXPECT_EQ(Submit(301, {{"fund_account", "100002"}, {"password", "bad"}}).result, -59);
  EXPECT_EQ(Submit(301, {{"fund_account", "100002"}, {"password", "bad"}}).result, -59);
  std::vector<std::string> lines;
  for (const std::string& t : log.Texts())
    if (t.find("610301") != std::string::npos || t.find("sFundAcco") != std::string::npos)
      lines.push_back(t);
  // The second order and the last submission give only their cache line, as neither logs in.
  // SendID is empty for the account whose fields hold no l_send_id.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "SendID[77]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:",
                       "SendID[77]登录柜台功能号：610301-FID_KHH(605):100001,FID_JYMM(598):***",
                       "SendID[77]取到的令牌(sFundAcco100001)为：***",
                       "SendID[77]取到柜台返回的客户号(sFundAcco100001)为：900001",
                       "SendID[77]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:***",
                       "SendID[]sFundAcco:100002,slKhhToKen.Values[sFundAcco]:",
                       "SendID[]登录柜台功能号：610301-FID_KHH(605):100002,FID_JYMM(598):***",
                       "SendID[]sFundAcco:100002,slKhhToKen.Values[sFundAcco]:100002|10:00:01",
                   }));
}

}  // namespace
}  // namespace zelk::async_test
