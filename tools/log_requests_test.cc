/*
 * Feeds short log extracts to the request tracker and compares the requests it finds with tables
 * worked out by hand. The three table tests share one path: a case's lines go through Track into a
 * new Tracked, and its requests are then matched by position against Expect rows, so a table must
 * list requests in the order they ended. The last two tests look inside the result instead, at the
 * request given to a single line and at the account lookup. Timestamps carry the meaning of a
 * case, because durations are checked to the millisecond.
 */
#include "tools/log_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/log_test_util.h"

namespace zelk::log_tool {
namespace {

using O = LogRequest::Outcome;
using test::Track;
using test::Tracked;

// One expected request, filled by position in the tables, so field order matters: swapping errorNo
// and code would still compile. For example {302, O::kError, -61, true, -120, false, 4} is
// function 302 ending with error -61, the counter's own code -120, read directly from a line,
// after 4 ms.
struct Expect {
  // It is -1 when a submission ends or is left before any line names its function, as with a login
  // that fails ahead of the send.
  int32_t front;
  O outcome;
  // Stays 0 unless the outcome is kError. In these tables a failed login gives -59 (but -61 for
  // function 200), an empty result -60, a failed call, refusal or bad field -61, and a time-out
  // -9990.
  int32_t errorNo;
  bool hasCode;
  int32_t code;
  // True where no line states the ending. A login line followed by nothing more from that login
  // counts as refused: error -59 with this flag set, whereas a written login failure gives -59
  // without it.
  bool inferred;
  // The end point depends on the path. A synchronous request runs to its last line, so rows
  // printed after the result count still add time; an asynchronous one runs to its reply or
  // time-out, so rows after the reply do not.
  int64_t ms;  // Duration()
};

// Runs one case and reports mismatches under its name and the request's position. It returns void
// because the ASSERT below needs that to leave the function early.
void ExpectRequests(const char* what, const std::vector<std::string>& lines,
                    const std::vector<Expect>& expected) {
  // A new one for each case, so that message numbers, known customer numbers and unsent
  // submissions from one table row cannot affect the next. The rows reuse such values freely, for
  // example account 100001 and message 11.
  Tracked t;
  Track(lines, t);
  // Stops this case on a wrong count, since the loop indexes both lists together and would
  // otherwise read past the shorter one. It returns from this helper only, so the caller's
  // remaining cases still run.
  ASSERT_EQ(t.requests.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    const LogRequest& r = *t.requests[i];
    const Expect& e = expected[i];
    EXPECT_EQ(r.frontFuncNo, e.front) << what << " #" << i;
    EXPECT_EQ(r.outcome, e.outcome) << what << " #" << i;
    EXPECT_EQ(r.errorNo, e.errorNo) << what << " #" << i;
    EXPECT_EQ(r.hasCounterCode, e.hasCode) << what << " #" << i;
    // The code is compared only when one is expected. In the other rows the 0 in that column is a
    // filler and is not checked.
    if (e.hasCode) {
      EXPECT_EQ(r.counterCode, e.code) << what << " #" << i;
    }
    EXPECT_EQ(r.inferred, e.inferred) << what << " #" << i;
    // Also pins the end point of requests without an outcome: with outcomeAt still -1, Duration()
    // falls back to the last line seen, which gives 0 ms for a request of a single line.
    EXPECT_EQ(r.Duration(), e.ms) << what << " #" << i;
  }
}

// A new "FuncNO" line ends the call before it, which is how a silent refusal shows: 403 starts at
// 0, logs in at 2 ms, and the next call begins at 1000 ms, so 403 gets an inferred -59 after 2 ms,
// not 1000. A later line can also replace an outcome: the "UniEntry" error at 6 ms turns an
// answered request into kRaised. Connection lines five seconds after 999 leave its duration at 0.
TEST(LogRequestsTest, SynchronousRequestsEndAsTheirLinesSay) {
  struct Case {
    const char* what;
    // A log line too long for the source is split into neighbouring string literals, which the
    // compiler joins. A comma between the two halves would make two log lines and change the case.
    std::vector<std::string> lines;
    std::vector<Expect> expected;
  } cases[] = {
      {"answered with rows, login first",
       {"09:00:00.000-->[UniEntry]FuncNO:403", "09:00:00.001-->GetSafeSession-lSess:1003",
        "09:00:00.002-->登录柜台功能号：610301  Fix_SetString-FID_KHH(605):100001,Fix_SetString-"
        "FID_JYMM(598):***",
        "09:00:00.003-->取到的令牌(sFundAcco100001)为:***",
        "09:00:00.004-->取到柜台返回的客户号(sFundAcco100001)为：8800001",
        "09:00:00.005-->[403]_410503 :|FID_KHH(605_3):8800001|FID_QQHS(8202_1):20",
        "09:00:00.020-->[403]_410503,返回结果数:2", "09:00:00.021-->[403]_410503 :|FID_JYS(623):SH",
        "09:00:00.022-->过滤：Values：0,FieldValue:0,FilterValue:0,Condition:="},
       {{403, O::kAnswered, 0, false, 0, false, 22}}},
      {"no rows",
       {"09:00:00.000-->[UniEntry]FuncNO:401", "09:00:00.003-->[401]_410510,返回结果数:0"},
       {{401, O::kError, -60, false, 0, false, 3}}},
      {"the gateway call fails",
       {"09:00:00.000-->[UniEntry]FuncNO:302",
        "09:00:00.009-->[302]_410411,Fix_Run失败!lRetCode[-3]errMsg[超时]"},
       {{302, O::kError, -61, true, -3, false, 9}}},
      {"the counter refuses the request",
       {"09:00:00.000-->[UniEntry]FuncNO:302",
        "09:00:00.004-->[302]_410411,通信或业务失败!lRetCode[-120]ErrMsg[资金不足]"},
       {{302, O::kError, -61, true, -120, false, 4}}},
      {"a field that cannot be set",
       {"09:00:00.000-->[UniEntry]FuncNO:302",
        "09:00:00.001-->[302]异常 ,sType:1,sFieldName:FID_WTSL,sKWField:entrust_amount"},
       {{302, O::kError, -61, false, 0, false, 1}}},
      {"the login fails, and for 200 it is answered with -61",
       {"09:00:00.000-->[UniEntry]FuncNO:403", "09:00:00.002-->登录失败：sErrInfo：网关断开",
        "09:00:01.000-->[UniEntry]FuncNO:200",
        "09:00:01.001-->登录失败-FID_KHH:100001,FID_JYMM:***,客户登陆获取会话失败!申请会话失败"},
       {{403, O::kError, -59, false, 0, false, 2}, {200, O::kError, -61, false, 0, false, 1}}},
      {"a login the counter refuses leaves no line",
       {"09:00:00.000-->[UniEntry]FuncNO:403",
        "09:00:00.002-->登录柜台功能号：610301  Fix_SetString-FID_KHH(605):100001,Fix_SetString-"
        "FID_JYMM(598):***",
        "09:00:01.000-->[UniEntry]FuncNO:200",
        "09:00:01.001-->登录柜台功能号：610301  Fix_SetString-FID_KHH(605):100001,Fix_SetString-"
        "FID_JYMM(598):***",
        "09:00:01.002-->取到柜台返回的客户号(sFundAcco100001)为：8800001"},
       {{403, O::kError, -59, false, 0, true, 2}, {200, O::kAnswered, 0, false, 0, false, 2}}},
      {"raised to the host, after the rows",
       {"09:00:00.000-->[UniEntry]FuncNO:403", "09:00:00.005-->[403]_410503,返回结果数:1",
        "09:00:00.006-->step:6,UniEntry:字段规则错误"},
       {{403, O::kRaised, 0, false, 0, false, 6}}},
      {"not listed, and lines of connections belong to no request",
       {"09:00:00.000-->[UniEntry]FuncNO:999", "09:00:05.000-->DelConnect,开始:1",
        "09:00:05.000-->GetSafeSession-lSess:1009"},
       {{999, O::kNone, 0, false, 0, false, 0}}},
  };
  // The case name goes along as a label, because failures are reported from the shared helper and
  // its line number does not tell which case broke.
  for (const Case& c : cases) ExpectRequests(c.what, c.lines, c.expected);
}

// Replies are matched by message number, whatever their order. A counter code seen earlier
// survives the time-out: message 15 is sent at 2 ms, fails with -9 at 5 s and expires at 31.002 s,
// giving -9990, code -9 and 31000 ms. Function 716 ends at its combined answer, not at a part's
// reply: parts 21 and 22 reply at 40 and 30 ms, and the line naming 20 closes it at 41 ms.
TEST(LogRequestsTest, AsynchronousRequestsArePairedByMessageNumber) {
  struct Case {
    const char* what;
    // The expiring 716 has front number 32 and parts 33 and 34, and the time-out names 32. It ends
    // there, at 31.100 s, 30099 ms after its start at 1.001 s; the deletion line at 21.500 s,
    // which also names 32, does not end it, or the duration would be 20499.
    std::vector<std::string> lines;
    // Errors close a request at once, so the order here can differ from the order of sending: 302,
    // sent second, is refused at 10 ms and stands before 401, which gets its empty reply at 4100
    // ms.
    std::vector<Expect> expected;
  } cases[] = {
      {"login, send, reply with rows",
       {"09:00:00.000-->SendID[7]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:",
        "09:00:00.001-->SendID[7]登录柜台功能号：610301-FID_KHH(605):100001,FID_JYMM(598):***",
        "09:00:00.002-->SendID[7]取到的令牌(sFundAcco100001)为：***",
        "09:00:00.003-->SendID[7]取到柜台返回的客户号(sFundAcco100001)为：8800001",
        "09:00:00.004-->SetReqBeforeAsyn：wtfs=32,branchno=8888,sStationInfo=x",
        "09:00:00.005-->SendID[7]MsgID[11][403]_410503 :|FID_KHH(605_3):8800001",
        "09:00:00.050-->MsgID[11][403]_410503,异步返回结果数:2",
        "09:00:00.051-->MsgID[11][403]_410503 :|FID_JYS(623):SH"},
       {{403, O::kAnswered, 0, false, 0, false, 50}}},
      {"two requests, replies in the other order",
       {"09:00:00.000-->SetReqBeforeAsyn：wtfs=32,branchno=8888,sStationInfo=x",
        "09:00:00.001-->SendID[7]MsgID[12][401]_410510 :|FID_KHH(605_3):8800001",
        "09:00:00.002-->SetReqBeforeAsyn：wtfs=32,branchno=8888,sStationInfo=x",
        "09:00:00.003-->SendID[8]MsgID[13][302]_410411 :|FID_KHH(605_3):8800001",
        "09:00:00.010-->MsgID[13][302]_410411,通信或业务失败!lRetCode[-120]ErrMsg[资金不足]",
        "09:00:04.100-->MsgID[12][401]_410510柜台没有返回数据"},
       {{302, O::kError, -61, true, -120, false, 8}, {401, O::kError, -60, false, 0, false, 4100}}},
      {"no answer field list, then the time-out of another",
       {"09:00:00.001-->SendID[7]MsgID[14][403]_410503 :|FID_KHH(605_3):8800001",
        "09:00:00.002-->SendID[7]MsgID[15][401]_410510 :|FID_KHH(605_3):8800001",
        "09:00:00.010-->MsgID[14] 柜台的应答字段未配置",
        "09:00:00.010-->MsgID[14][403]_410503 收包错误Error[-61]柜台的应答字段未配置",
        "09:00:05.000-->MsgID[15][401]_410510,Fix_IsReplyed失败!lRetCode[-9]errMsg[x]",
        "09:00:31.002-->[超时处理] [1234]SendID[7],msgid[15]]key "
        ":15,可能原因该消息柜台长时间未返回！1",
        "09:00:31.002-->[前置机超时处理B],ID[15]！"},
       {{403, O::kError, -61, false, 0, false, 9},
        {401, O::kError, -9990, true, -9, false, 31000}}},
      {"refused at the login: no function in the log",
       {"09:00:00.000-->SendID[7]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:100001|08:59:58",
        "09:00:01.000-->SendID[7]sFundAcco:100002,slKhhToKen.Values[sFundAcco]:",
        "09:00:01.001-->SendID[7]登录失败:网关断开",
        "09:00:02.000-->SendID[7]sFundAcco:100003,slKhhToKen.Values[sFundAcco]:",
        "09:00:02.001-->SendID[7]登录柜台功能号：610301-FID_KHH(605):100003,FID_JYMM(598):***",
        "09:00:03.000-->SendID[7]sFundAcco:100004,slKhhToKen.Values[sFundAcco]:***"},
       {{-1, O::kError, -59, false, 0, false, 0},
        {-1, O::kError, -59, false, 0, false, 1},
        {-1, O::kError, -59, false, 0, true, 1},
        {-1, O::kNone, 0, false, 0, false, 0}}},
      {"the send fails, a field cannot be set",
       {"09:00:00.000-->SendID[7]MsgID[16][302]_410411 :|FID_KHH(605_3):8800001",
        "09:00:00.001-->SendID[7]MsgID[16][302]_410411,Fix_AsyncRun失败!lRetCode[-5]errMsg[x]",
        "09:00:01.000-->SetReqBeforeAsyn：wtfs=32,branchno=8888,sStationInfo=x",
        "09:00:01.002-->[304]异常 ,sType:1,sFieldName:FID_WTH,sKWField:entrust_no"},
       {{302, O::kError, -61, true, -5, false, 1}, {304, O::kError, -61, false, 0, false, 2}}},
      {"the combined request 716",
       {"09:00:00.000-->SendID[9]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:***",
        "09:00:00.001-->SendID[9]MsgID[21][716]_631007 :|FID_KHH(605_3):8800001",
        "09:00:00.002-->SendID[9]MsgID[22][716]_631005 :|FID_KHH(605_3):8800001",
        "09:00:00.030-->MsgID[22][716]_631005,异步返回结果数:3",
        "09:00:00.040-->MsgID[21][716]_631007,异步返回结果数:2",
        "09:00:00.041-->收到柜台的多功能号应答iFrontMsgID：20", "09:00:00.041-->DoEvent716：2"},
       {{716, O::kAnswered, 0, false, 0, false, 41}}},
      {"716 answered before the send line of its second request",
       {"09:00:00.001-->SendID[9]MsgID[21][716]_631007 :|FID_KHH(605_3):8800001",
        "09:00:00.020-->MsgID[21][716]_631007,异步返回结果数:2",
        "09:00:00.030-->MsgID[22][716]_631005,异步返回结果数:3",
        "09:00:00.041-->收到柜台的多功能号应答iFrontMsgID：20", "09:00:00.041-->DoEvent716：2",
        "09:00:00.042-->SendID[9]MsgID[22][716]_631005 :|FID_KHH(605_3):8800001"},
       {{716, O::kAnswered, 0, false, 0, false, 40}}},
      {"716 whose front message number is not the one before its counter requests'",
       {"09:00:00.001-->SendID[9]MsgID[25][716]_631007 :|FID_KHH(605_3):8800001",
        "09:00:00.002-->SendID[9]MsgID[24][401]_410510 :|FID_KHH(605_3):8800001",
        "09:00:00.003-->SendID[9]MsgID[26][716]_631005 :|FID_KHH(605_3):8800001",
        "09:00:00.020-->MsgID[26][716]_631005,异步返回结果数:3",
        "09:00:00.030-->MsgID[25][716]_631007,异步返回结果数:2",
        "09:00:00.031-->收到柜台的多功能号应答iFrontMsgID：23", "09:00:00.031-->DoEvent716：2",
        "09:00:00.040-->MsgID[24][401]_410510,异步返回结果数:1"},
       {{716, O::kAnswered, 0, false, 0, false, 30}, {401, O::kAnswered, 0, false, 0, false, 38}}},
      {"716 whose second send fails, and one that expires",
       {"09:00:00.001-->SendID[9]MsgID[31][716]_631007 :|FID_KHH(605_3):8800001",
        "09:00:00.002-->ExcFunctionAsyn716 执行失败:[631005]",
        "09:00:01.001-->SendID[9]MsgID[33][716]_631007 :|FID_KHH(605_3):8800001",
        "09:00:01.002-->SendID[9]MsgID[34][716]_631005 :|FID_KHH(605_3):8800001",
        "09:00:01.030-->MsgID[34][716]_631005,通信或业务失败!lRetCode[-4]ErrMsg[x]",
        "09:00:21.500-->TMultiFunctionReuestLst超时，删除相应的内容MsgID[32]",
        "09:00:31.100-->[超时处理] [99]SendID[9],msgid[32]]key "
        ":32,可能原因该消息柜台长时间未返回！1"},
       {{716, O::kError, -61, false, 0, false, 1},
        {716, O::kError, -9990, true, -4, false, 30099}}},
  };
  for (const Case& c : cases) ExpectRequests(c.what, c.lines, c.expected);
}

// Submissions from several host threads: their lines interleave, the login lines name the
// request's l_send_id and the send its message's own send id. Answered ones end with the
// input, in the order they began.
TEST(LogRequestsTest, InterleavedSubmissionsPairWithTheirOwnLogins) {
  // This line names neither account nor send id, so the texts from different threads are identical
  // and only their place among the other lines can pair them. The first case has two in a row,
  // before either send. For 716 it also appears before the second counter request, where it must
  // not start another request.
  const std::string prepare = "SetReqBeforeAsyn：wtfs=32,branchno=8888,sStationInfo=x";
  struct Case {
    const char* what;
    // Many of these lines have an empty "SendID[]", so the login send id does not separate the
    // submissions and the account or the login step has to. A "登录失败" line names no account either:
    // it goes to the submission whose login was sent, not to the one with a cached token.
    std::vector<std::string> lines;
    // In the first case the send names customer 8800001, which the login lines tie to account
    // 100001. So 403 runs from 0 to 200 ms and 401 from 1 to 100 ms, which is 99. Pairing the
    // sends by the order in which the logins finished would swap the two functions.
    std::vector<Expect> expected;
  } cases[] = {
      {"two accounts, sent in the other order than they logged in",
       {"09:00:00.000-->SendID[7]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:",
        "09:00:00.001-->SendID[8]sFundAcco:100002,slKhhToKen.Values[sFundAcco]:",
        "09:00:00.002-->SendID[8]登录柜台功能号：610301-FID_KHH(605):100002,FID_JYMM(598):***",
        "09:00:00.003-->SendID[7]登录柜台功能号：610301-FID_KHH(605):100001,FID_JYMM(598):***",
        "09:00:00.010-->SendID[8]取到的令牌(sFundAcco100002)为：***",
        "09:00:00.011-->SendID[8]取到柜台返回的客户号(sFundAcco100002)为：8800002",
        "09:00:00.020-->SendID[7]取到的令牌(sFundAcco100001)为：***",
        "09:00:00.021-->SendID[7]取到柜台返回的客户号(sFundAcco100001)为：8800001",
        "09:00:00.022-->" + prepare, "09:00:00.023-->" + prepare,
        "09:00:00.024-->SendID[31]MsgID[11][403]_410503 "
        ":|FID_KHH(605_3):8800001|FID_QQHS(8202_1):20",
        "09:00:00.025-->SendID[32]MsgID[12][401]_410510 :|FID_KHH(605_3):8800002",
        "09:00:00.100-->MsgID[12][401]_410510,异步返回结果数:1",
        "09:00:00.200-->MsgID[11][403]_410503,异步返回结果数:2"},
       {{403, O::kAnswered, 0, false, 0, false, 200}, {401, O::kAnswered, 0, false, 0, false, 99}}},
      {"two threads of one account, both logging in",
       {"09:00:00.000-->SendID[]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:",
        "09:00:00.001-->SendID[]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:",
        "09:00:00.002-->SendID[]登录柜台功能号：610301-FID_KHH(605):100001,FID_JYMM(598):***",
        "09:00:00.003-->SendID[]登录柜台功能号：610301-FID_KHH(605):100001,FID_JYMM(598):***",
        "09:00:00.010-->SendID[]取到的令牌(sFundAcco100001)为：***",
        "09:00:00.011-->SendID[]取到柜台返回的客户号(sFundAcco100001)为：8800001",
        "09:00:00.012-->" + prepare,
        "09:00:00.013-->SendID[1]MsgID[1][403]_410503 :|FID_KHH(605_3):8800001",
        "09:00:00.020-->SendID[]取到的令牌(sFundAcco100001)为：***",
        "09:00:00.021-->SendID[]取到柜台返回的客户号(sFundAcco100001)为：8800001",
        "09:00:00.022-->" + prepare,
        "09:00:00.023-->SendID[2]MsgID[2][302]_410411 :|FID_KHH(605_3):8800001",
        "09:00:00.050-->MsgID[2][302]_410411,异步返回结果数:1",
        "09:00:00.060-->MsgID[1][403]_410503,异步返回结果数:1"},
       {{403, O::kAnswered, 0, false, 0, false, 60}, {302, O::kAnswered, 0, false, 0, false, 49}}},
      {"a cached-token submission sent while another logs in",
       {"09:00:00.000-->SendID[]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:",
        "09:00:00.001-->SendID[]登录柜台功能号：610301-FID_KHH(605):100001,FID_JYMM(598):***",
        "09:00:00.002-->SendID[]sFundAcco:100002,slKhhToKen.Values[sFundAcco]:***",
        "09:00:00.003-->" + prepare,
        "09:00:00.004-->SendID[5]MsgID[5][401]_410510 :|FID_KHH(605_3):8800002",
        "09:00:00.010-->SendID[]取到的令牌(sFundAcco100001)为：***",
        "09:00:00.011-->SendID[]取到柜台返回的客户号(sFundAcco100001)为：8800001",
        "09:00:00.012-->" + prepare,
        "09:00:00.013-->SendID[6]MsgID[6][403]_410503 :|FID_KHH(605_3):8800001",
        "09:00:00.020-->MsgID[5][401]_410510,异步返回结果数:1",
        "09:00:00.030-->MsgID[6][403]_410503,异步返回结果数:1"},
       {{403, O::kAnswered, 0, false, 0, false, 30}, {401, O::kAnswered, 0, false, 0, false, 18}}},
      {"a login that fails while another is sent",
       {"09:00:00.000-->SendID[]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:",
        "09:00:00.001-->SendID[]sFundAcco:100002,slKhhToKen.Values[sFundAcco]:***",
        "09:00:00.002-->SendID[]登录柜台功能号：610301-FID_KHH(605):100001,FID_JYMM(598):***",
        "09:00:00.003-->" + prepare,
        "09:00:00.004-->SendID[5]MsgID[5][302]_410411 :|FID_KHH(605_3):8800002",
        "09:00:00.010-->SendID[]登录失败:网关断开",
        "09:00:00.020-->MsgID[5][302]_410411,异步返回结果数:1"},
       {{-1, O::kError, -59, false, 0, false, 10}, {302, O::kAnswered, 0, false, 0, false, 19}}},
      {"a login the counter refuses without a line stays open while others are sent",
       {"09:00:00.000-->SendID[]sFundAcco:100003,slKhhToKen.Values[sFundAcco]:",
        "09:00:00.001-->SendID[]登录柜台功能号：610301-FID_KHH(605):100003,FID_JYMM(598):***",
        "09:00:00.002-->SendID[]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:***",
        "09:00:00.003-->" + prepare,
        "09:00:00.004-->SendID[5]MsgID[5][403]_410503 :|FID_KHH(605_3):8800001",
        "09:00:00.010-->SendID[]sFundAcco:100003,slKhhToKen.Values[sFundAcco]:100003|09:00:00",
        "09:00:00.020-->MsgID[5][403]_410503,异步返回结果数:1"},
       {{-1, O::kError, -59, false, 0, false, 0},
        {-1, O::kError, -59, false, 0, true, 1},
        {403, O::kAnswered, 0, false, 0, false, 18}}},
      {"716 prepares each of its counter requests, its margin login beside another submission",
       {"09:00:00.000-->SendID[]sFundAcco:200001,slKhhToKen.Values[sFundAcco]:",
        "09:00:00.001-->SendID[]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:***",
        "09:00:00.002-->登录柜台功能号：610301  Fix_SetString-FID_ZJZH(716):200001,Fix_SetString-"
        "FID_JYMM(598):***",
        "09:00:00.003-->" + prepare,
        "09:00:00.004-->SendID[3]MsgID[3][403]_410503 :|FID_KHH(605_3):8800001",
        "09:00:00.005-->SendID[]取到的令牌(sFundAcco200001)为：***",
        "09:00:00.006-->SendID[]取到柜台返回的客户号(sFundAcco200001)为：8800002",
        "09:00:00.007-->" + prepare,
        "09:00:00.008-->SendID[4]MsgID[5][716]_631007 "
        ":|FID_KHH(605_3):8800002|FID_ZJZH(716_3):200001",
        "09:00:00.009-->" + prepare,
        "09:00:00.010-->SendID[4]MsgID[6][716]_631005 :|FID_KHH(605_3):8800002",
        "09:00:00.030-->MsgID[6][716]_631005,异步返回结果数:3",
        "09:00:00.035-->MsgID[3][403]_410503,异步返回结果数:1",
        "09:00:00.040-->MsgID[5][716]_631007,异步返回结果数:2",
        "09:00:00.041-->收到柜台的多功能号应答iFrontMsgID：4"},
       {{716, O::kAnswered, 0, false, 0, false, 41}, {403, O::kAnswered, 0, false, 0, false, 34}}},
      {"716 whose second counter request has a field that cannot be set",
       {"09:00:00.000-->[UniEntry]FuncNO:401",
        "09:00:00.001-->SendID[9]MsgID[41][716]_631007 :|FID_KHH(605_3):8800001",
        "09:00:00.002-->" + prepare,
        "09:00:00.003-->[716]异常 ,sType:1,sFieldName:FID_ZQDM,sKWField:stock_code",
        "09:00:00.004-->ExcFunctionAsyn716 执行失败:[631005]"},
       {{716, O::kError, -61, false, 0, false, 2}, {401, O::kNone, 0, false, 0, false, 0}}},
  };
  // The last case mixes both paths: 716 fails at 3 ms, 2 ms after its send, and comes first, while
  // the synchronous 401 stays open with its single line and so has 0 ms and no outcome. The
  // closing "ExcFunctionAsyn716" line must not produce a third request.
  for (const Case& c : cases) ExpectRequests(c.what, c.lines, c.expected);
}

TEST(LogRequestsTest, LinesThatNameNoRequestGoWithTheNearestEarlierOneThatDoes) {
  Tracked t;
  Track({"09:00:00.000-->[UniEntry]FuncNO:401",                   // 0 sync
         "09:00:00.001-->GetSafeSession-lSess:1",                 // 1 sync
         "09:00:00.002-->SendID[7]MsgID[5][403]_410503 :|",       // 2 async
         "09:00:00.003-->GetSafeSession-lSess:2",                 // 3 async
         "09:00:00.004-->SetReqBefore：wtfs=32,branchno=1",       // 4 sync
         "09:00:00.005-->[401]_410510,返回结果数:1",              // 5 sync
         "09:00:00.006-->MsgID[5][403]_410503,异步返回结果数:1",  // 6 async
         "09:00:00.007-->DictConvert2KW,AddDicField:a,b,c=d",     // 7 async (its answer)
         "continued text of that entry",                          // 8 async
         "09:00:00.008-->WriteLog恢复(/f/frontlogs/)app_:写日志失败期间丢失3",  // 9 none
         "09:00:00.008-->测试连接成功!0",                                       // 10 none
         "09:00:00.009-->GetSafeSession-lSess:3"},                              // 11 none
        t);
  // Guards the fixed indexes 0 and 2 below and the loop over twelve expected entries.
  ASSERT_EQ(t.ofLine.size(), 12u);
  const LogRequest* sync = t.ofLine[0].get();
  const LogRequest* async = t.ofLine[2].get();
  // Both must exist before they serve as reference values: a null here would equal the nullptr
  // entries at the end of the list and hide a line that was given no request.
  ASSERT_TRUE(sync && async);
  const std::vector<const LogRequest*> expected = {sync,  sync,  async, async,   sync,    sync,
                                                   async, async, async, nullptr, nullptr, nullptr};
  // Compares addresses, not contents, so a second request with equal fields would not pass. The
  // raw pointers stay valid because t holds the requests until the test ends.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(t.ofLine[i].get(), expected[i]) << i;
}

// Only the first request shows the login that ties account 100001 to customer 8800001. The second
// names just the customer number, so finding it by account depends on the tracker remembering that
// pair from an earlier request.
TEST(LogRequestsTest, KnowsARequestsAccountByItsCustomerNumber) {
  Tracked t;
  Track({"09:00:00.000-->[UniEntry]FuncNO:200",
         "09:00:00.001-->取到柜台返回的客户号(sFundAcco100001)为：8800001",
         "09:00:01.000-->[UniEntry]FuncNO:403",
         "09:00:01.001-->[403]_410503 :|FID_KHH(605_3):8800001|FID_QQHS(8202_1):20",
         "09:00:02.000-->[UniEntry]FuncNO:403",
         "09:00:02.001-->[403]_410503 :|FID_KHH(605_3):8800002|FID_QQHS(8202_1):20"},
        t);
  ASSERT_EQ(t.requests.size(), 3u);
  // Asks with the account and with the customer number, since either must find the same two
  // requests.
  for (const char* account : {"100001", "8800001"}) {
    EXPECT_TRUE(t.tracker.HasAccount(*t.requests[0], account)) << account;
    EXPECT_TRUE(t.tracker.HasAccount(*t.requests[1], account)) << account;
    // The third request has the same function and fields but customer 8800002, so it must match
    // neither name. This catches a lookup that goes by anything looser than the number itself.
    EXPECT_FALSE(t.tracker.HasAccount(*t.requests[2], account)) << account;
  }
}

}  // namespace
}  // namespace zelk::log_tool
