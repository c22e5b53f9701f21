/*
 * Logs a customer in at the counter and keeps the resulting token per account on the connection.
 * CustomerLogin first tries the connection's cached token; failing that it deciphers the request's
 * password, opens a session, runs function 610301 and stores the token and the customer number.
 * ExplicitLogin wraps it for a login the host asks for itself, clearing the cache entry around the
 * call and packing the outcome as an answer. Failures the counter reports come back as -59 with
 * errInfo filled, while a password that does not decipher raises.
 */
#include "gateway/customer_login.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "common/error.h"
#include "common/inter_public.h"
#include "gateway/station_info.h"
#include "log/cipher.h"
#include "log/trace.h"
#include "log/write_log.h"

namespace zelk {

namespace {

// Front function numbers that SetRzrqFlag accepts whatever the request's rzrq_flag says.
const int kMarginFunctions[] = {701, 702, 703, 704, 705, 706, 707, 708, 712, 713,
                                714, 715, 716, 719, 720, 721, 722, 743, 744};

// fund_account wins over account_content. The result is the key for both the token cache and
// slAccoToKhh, so changing this order changes which cached login a request finds.
std::string AccountOf(TUnpack& request) {
  TUnpackSection& s = request.Section(0);
  std::string account = s.FindField("fund_account").AsString();
  if (account.empty()) account = s.FindField("account_content").AsString();
  return account;
}

// The request's deciphered password, or false when it has no "password" column or one that
// does not decipher.
bool RequestPassword(TUnpack& request, std::string& password) {
  const TField* f = request.Section(0).TryFieldByName("password");
  if (!f) return false;
  try {
    password = DecipherText(f->AsString());
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

bool TokenServes(const TokenCache::Entry& e, TUnpack& request) {
  if (e.failureMarker || TrimmedView(e.value).empty()) return false;
  std::string password;
  if (!e.hasPasswordHash || !RequestPassword(request, password)) return true;
  // The comparison makes a changed password miss the cache: a token stored under one password is
  // not reused for a request that brings another, and CustomerLogin goes to the counter again.
  return PasswordHash(password) == e.passwordHash;
}

bool GetSafeSession(Gateway& g, uint32_t connHandle, uint32_t& session, std::string& errInfo) {
  errInfo.clear();
  try {
    session = g.api.Fix_AllocateSession(connHandle);
  } catch (const std::exception& e) {
    errInfo = std::string("获取会话句柄失败:") + e.what();
    return false;
  }
  if (session == 0) {
    errInfo = "申请会话失败";
    return false;
  }
  // Once per request: built on the stack.
  static constexpr char kHead[] = "GetSafeSession-lSess:";
  // The prefix has 21 characters and a 32-bit number at most 10 digits, so 31 of the 38 bytes are
  // used at most. The text gets no terminator; its length comes from end.
  char line[sizeof kHead + 16];
  std::memcpy(line, kHead, sizeof kHead - 1);
  const auto end = std::to_chars(line + sizeof kHead - 1, line + sizeof line, session).ptr;
  WriteLogView(std::string_view(line, static_cast<size_t>(end - line)));
  return true;
}

bool SetRzrqFlag(int frontFuncNo, TUnpack& request) {
  for (int f : kMarginFunctions)
    if (f == frontFuncNo) return true;
  return request.Section(0).FindField("rzrq_flag").AsString() == "1";
}

// Returns 0 or -59. Token and errInfo are cleared on entry, so neither keeps a value from an
// earlier call.
int CustomerLogin(Gateway& g, TUnpack& request, int connNo, int frontFuncNo, std::string& token,
                  std::string& errInfo) {
  errInfo.clear();
  token.clear();
  const Settings& s = g.settings;
  // With VersionId 0 an ordinary request needs no login and gets 0 with an empty token.
  // ExplicitLogin passes 200 to get past this check.
  if (s.VersionId == 0 && frontFuncNo != 200) return 0;

  const std::string account = AccountOf(request);
  TokenCache& tokens = g.ConnectList.Tokens(connNo);
  TokenCache::Entry cached;
  if (tokens.Get(account, cached) && TokenServes(cached, request)) {
    const std::string_view kept = TrimmedView(cached.value);
    token.assign(kept.data(), kept.size());
    if (Tracing()) Trace("login " + account + ": token of an earlier login ***");
    return 0;
  }

  const std::string password = DecipherText(request.Section(0).FieldByName("password").AsString());
  char encoded[64];
  StrToCharBuf(encoded, 63, password);
  g.api.Fix_Encode(encoded);

  uint32_t session = 0;
  if (!GetSafeSession(g, g.ConnectList.Handle(connNo), session, errInfo)) {
    errInfo = "客户登陆获取会话失败!" + errInfo;
    WriteLog("登录失败-FID_KHH:" + account + ",FID_JYMM:***," + errInfo);
    return -59;
  }
  // Every return from here on releases the session, the failed logins included.
  SessionGuard release(g.api, session);
  g.api.Fix_SetNode(session, BuildStationInfo(s, request).c_str());

  // The two branches send the account in different fields, 716 here and 605 otherwise. This one
  // also sends the branch in 1257 and records it on the connection.
  if (SetRzrqFlag(frontFuncNo, request)) {
    std::string branch = request.Section(0).FindField("branch_no").AsString();
    g.ConnectList.SetBranchNo(connNo, branch);
    WriteLog("登录柜台功能号：610301  Fix_SetString-FID_ZJZH(716):" + account +
             ",Fix_SetString-FID_JYMM(598):" + "***");
    if (Tracing())
      Trace("login " + account + ": 610301 FID_ZJZH(716) " + TraceQuoted(account) +
            ", FID_JYMM(598) ***, 1257 " + TraceQuoted(branch));
    if (g.api.Fix_CreateReq(session, 610301)) {
      g.api.Fix_SetString(session, 716, account.c_str());
      g.api.Fix_SetString(session, 598, encoded);
      g.api.Fix_SetString(session, 1257, branch.c_str());
    }
  } else {
    WriteLog("登录柜台功能号：610301  Fix_SetString-FID_KHH(605):" + account +
             ",Fix_SetString-FID_JYMM(598):" + "***");
    if (Tracing())
      Trace("login " + account + ": 610301 FID_KHH(605) " + TraceQuoted(account) +
            ", FID_JYMM(598) ***");
    if (g.api.Fix_CreateReq(session, 610301)) {
      g.api.Fix_SetString(session, 605, account.c_str());
      g.api.Fix_SetString(session, 598, encoded);
    }
  }
  // The encoded password has had its last use; it is wiped before Fix_Run, so no later return
  // leaves it on the stack.
  std::memset(encoded, 0, sizeof encoded);

  if (!g.api.Fix_Run(session)) {
    errInfo = GatewayErrMsg(g.api, session, 512);
    WriteLog("登录失败：sErrInfo：" + errInfo);
    if (Tracing()) Trace("login " + account + " failed: " + errInfo);
    return -59;
  }
  // A completed run can still carry a refusal: a negative code means the counter rejected the
  // login.
  const int32_t code = g.api.Fix_GetCode(session);
  if (code < 0) {
    errInfo = "柜台返回错误号：" + std::to_string(code) + "柜台返回错误信息：" +
              GatewayErrMsg(g.api, session, 512);
    if (Tracing()) Trace("login " + account + " failed: " + errInfo);
    return -59;
  }

  if (s.VersionId == 1) {
    // One byte more than the 512 passed on, and zero-filled, so the text read back ends within the
    // buffer.
    std::vector<char> buf(513, '\0');
    g.api.Fix_GetToken(session, buf.data(), 512);
    token = std::string(buf.data());
    WriteLog("取到的令牌(sFundAcco" + account + ")为:" + "***");
  } else {
    // Without a counter token the account itself, cut to 511 characters, stands in. It also gives
    // the cache entry a non-blank value, which TokenServes requires.
    token = account.substr(0, 511);
  }
  tokens.SetToken(account, token, &password);
  const std::string customerNo = GatewayItemText(g.api, session, 605, 36, 0);
  WriteLog("取到柜台返回的客户号(sFundAcco" + account + ")为：" + customerNo);
  g.slAccoToKhh.SetItemValue(account, customerNo);
  if (Tracing())
    Trace("login " + account + ": customer number " + TraceQuoted(customerNo) + ", token ***");
  return 0;
}

void ExplicitLogin(Gateway& g, TUnpack& request, int connNo, TPack& answer, int& result,
                   std::string& errInfo) {
  TokenCache& tokens = g.ConnectList.Tokens(connNo);
  const std::string key = request.Section(0).FindField("account_content").AsString();
  // When fund_account is empty, CustomerLogin looks up this same key, so removing it first forces
  // a real login instead of a cached answer.
  tokens.Remove(key);
  std::string token;
  int login = -59;
  try {
    login = CustomerLogin(g, request, connNo, 200, token, errInfo);
  } catch (...) {
    // CustomerLogin can raise, for instance on a password that does not decipher. The key is
    // dropped on that path too before the error goes on to the caller.
    tokens.Remove(key);
    throw;
  }
  tokens.Remove(key);
  TPackSection& s = answer.Section(0);
  s.BeginData(2, 1);
  s.AddName("error_no");
  s.AddName("error_info");
  if (login == 0) {
    s.AddInt(0);
    s.AddValue("登录成功");
    result = 0;
  } else {
    // The host sees -61 with a fixed text, not the internal -59. The detailed reason stays in
    // errInfo for the caller.
    s.AddInt(-61);
    s.AddValue("登录失败");
    result = -61;
  }
}

}  // namespace zelk
