/*
 * Finds the token a request is to carry, from the connection's cache or by running login function
 * 610301 on a session of its own. The cache entry decides the way: a failure marker refuses at
 * once, a token that serves is returned without calling the counter, and anything else logs in. A
 * run that fails or is refused can leave a marker that holds back later submissions; a success
 * stores the token with its password, and the customer number beside it.
 */
#include "async/async_login.h"

#include <cstring>
#include <vector>

#include "common/date_time.h"
#include "common/inter_public.h"
#include "gateway/customer_login.h"
#include "gateway/station_info.h"
#include "log/cipher.h"
#include "log/write_log.h"

namespace zelk {

namespace {

std::string AccountOf(int frontFuncNo, TUnpackSection& s) {
  std::string account = frontFuncNo == 200 ? s.FindField("account_content").AsString()
                                           : Trim(s.FindField("fund_account").AsString());
  if (account.empty()) account = Trim(s.FindField("account_content").AsString());
  return account;
}

}  // namespace

int CustomerLoginAsyn(AsyncContext& c, int connNo, int frontFuncNo, TUnpack& request,
                      std::string& errInfo, std::string& token) {
  errInfo.clear();
  token.clear();
  Gateway& g = c.g;
  TokenCache& tokens = g.ConnectList.Tokens(connNo);
  TUnpackSection& s = request.Section(0);
  // The explicit login always logs in, whatever is cached.
  const bool explicitLogin = frontFuncNo == 200;
  const std::string account = AccountOf(frontFuncNo, s);

  TokenCache::Entry cached;
  // A blank value counts as no entry. With a VersionId other than 0 or 1 the stored token is
  // empty, so each request logs in again.
  if (!tokens.Get(account, cached) || Trim(cached.value).empty()) cached = TokenCache::Entry();
  const bool hasToken = !cached.value.empty() && !cached.failureMarker;

  const std::string sendText = "SendID[" + Trim(s.FindField("l_send_id").AsString()) + "]";
  std::string shown;
  if (!explicitLogin) shown = cached.failureMarker ? cached.value : (hasToken ? "***" : "");
  WriteLog(sendText + "sFundAcco:" + account + ",slKhhToKen.Values[sFundAcco]:" + shown);

  if (!explicitLogin && cached.failureMarker) {
    if (ElapsedSeconds(cached.failedAt, c.clock.Now()) < kLoginBackOffSeconds) {
      errInfo = "资金账户:" + account + ",上次登录失败,请稍后再登录";
      return -59;
    }
    // At 10 s or more this submission is still refused, but the marker goes, so the next one logs
    // in: after a failure at 10:00:00, one at 10:00:10 is refused and one right after it reaches
    // the counter.
    errInfo = "资金账户:" + account + ",上次登录失败,请稍后再登录异步柜台";
    tokens.Remove(account);
    return -59;
  }
  if (!explicitLogin && hasToken && TokenServes(cached, request)) {
    token = Trim(cached.value);
    return 0;
  }
  // The old marker goes before the new attempt, so if no session can be had the account is left
  // without one.
  if (explicitLogin && cached.failureMarker) tokens.Remove(account);

  // A valid token is never replaced by a marker: a stranger knowing the account number could
  // otherwise lock its owner out.
  auto failed = [&] {
    if (hasToken) return;
    const double now = c.clock.Now();
    tokens.SetFailureMarker(account, account + "|" + FormatDateTime("hh:nn:ss", now), now);
  };

  const std::string password = DecipherText(s.FindField("password").AsString());
  char encoded[64];
  StrToCharBuf(encoded, 63, password);
  g.api.Fix_Encode(encoded);

  uint32_t session = 0;
  // No failed() here: the counter has not judged the password, so the account is not held back.
  if (!GetSafeSession(g, g.ConnectList.Handle(connNo), session, errInfo)) {
    std::memset(encoded, 0, sizeof encoded);
    errInfo = "客户登陆获取会话失败!" + errInfo;
    WriteLog(sendText + "登录失败-FID_KHH:" + account + ",FID_JYMM:***," + errInfo);
    return -59;
  }
  SessionGuard release(g.api, session);
  try {
    g.api.Fix_SetNode(session, BuildStationInfo(g.settings, request).c_str());
    if (SetRzrqFlag(frontFuncNo, request)) {
      const std::string branch = s.FindField("branch_no").AsString();
      g.ConnectList.SetBranchNo(connNo, branch);
      WriteLog("登录柜台功能号：610301  Fix_SetString-FID_ZJZH(716):" + account +
               ",Fix_SetString-FID_JYMM(598):" + "***");
      if (g.api.Fix_CreateReq(session, 610301)) {
        g.api.Fix_SetString(session, 716, account.c_str());
        g.api.Fix_SetString(session, 598, encoded);
        g.api.Fix_SetString(session, 1257, branch.c_str());
      }
    } else {
      WriteLog(sendText + "登录柜台功能号：610301-FID_KHH(605):" + account +
               ",FID_JYMM(598):" + "***");
      if (g.api.Fix_CreateReq(session, 610301)) {
        g.api.Fix_SetString(session, 605, account.c_str());
        g.api.Fix_SetString(session, 598, encoded);
      }
    }
  } catch (...) {
    // SessionGuard returns the session while the exception leaves; the encoded password has to be
    // wiped by hand.
    std::memset(encoded, 0, sizeof encoded);
    throw;
  }
  std::memset(encoded, 0, sizeof encoded);

  if (!g.api.Fix_Run(session)) {
    errInfo = GatewayErrMsg(g.api, session, 512);
    WriteLog(sendText + "登录失败:" + errInfo);
    failed();
    return -59;
  }
  const int32_t code = g.api.Fix_GetCode(session);
  // The run itself succeeded, yet a negative code means the counter refused the login, so it is
  // treated like a failed run.
  if (code < 0) {
    errInfo = "执行Fix_Run柜台返回错误号:" + std::to_string(code) +
              ",:" + GatewayErrMsg(g.api, session, 512);
    failed();
    return -59;
  }

  std::string tokenText;
  if (g.settings.VersionId == 1) {
    // One byte more than the length passed, zero-filled, so the text ends even when all 512 are
    // used.
    std::vector<char> buf(513, '\0');
    g.api.Fix_GetToken(session, buf.data(), 512);
    tokenText = buf.data();
    WriteLog(sendText + "取到的令牌(sFundAcco" + account + ")为：" + "***");
  } else if (g.settings.VersionId == 0) {
    // The account serves as the cached value, so that later requests find an entry and skip the
    // login.
    tokenText = account.substr(0, 511);
  }
  tokens.SetToken(account, tokenText, &password);
  const std::string customerNo = GatewayItemText(g.api, session, 605, 36, 0);
  WriteLog(sendText + "取到柜台返回的客户号(sFundAcco" + account + ")为：" + customerNo);
  g.slAccoToKhh.SetItemValue(account, customerNo);
  token = tokenText;
  return 0;
}

}  // namespace zelk
