/*
 * Runs the asynchronous mode end to end through RunHost, with a scripted library in place of the
 * real one, and compares the exit code and both streams. The first number of a request line picks
 * the scripted behaviour, such as an answer, an error, a refusal or silence, and delay_ms sets
 * when it arrives. Since timings differ between runs, most expected texts are compared after
 * WithoutTimes has replaced the measured numbers.
 */
#include "tools/async_run.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "platform/platform.h"
#include "testing/files.h"
#include "tools/host_session.h"

namespace zelk::host_tool {
namespace {

const testkit::ScratchFolder& Files() {
  // Made at the first use and shared by the tests of this program. Each run writes the same file
  // name, so runs must follow one another.
  static const testkit::ScratchFolder dir("async_run");
  return dir;
}

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// One asynchronous run of the requests file against the scripted stand-in (its asynchronous
// script is in fake_front_library.cc).
Outcome RunAsyncFile(const std::string& requests, HostOptions o = HostOptions()) {
  o.libraryPath = testkit::BinFolder() + "zelk_host_fake_front" + platform::kSharedLibrarySuffix;
  o.async = true;
  o.requestFile = Files().Write("requests.txt", requests);
  std::ostringstream out, err;
  int code = RunHost(o, out, err);
  return {code, out.str(), err.str()};
}

// Leaves out the opening and progress lines, so the expected output starts with the first request
// that ends.
HostOptions Quiet() {
  HostOptions o;
  o.quiet = true;
  return o;
}

// Times and rates vary from run to run.
std::string WithoutTimes(const std::string& text) {
  std::string t = std::regex_replace(text, std::regex(R"(\d+\.\d{2,})"), "T");
  return std::regex_replace(t, std::regex(R"(throughput: \d+)"), "throughput: N");
}

// The delays of 80 and 40 ms make the ends arrive as 2, 4, 3, 1 while the numbers keep the order
// of the file. Both failures have ErrNo -61, but only the time-out shows a second number, because
// its error_no differs.
TEST(AsyncRun, ShowsEachAnswerErrorAndTimeOutAsItArrivesWithItsRequest) {
  Outcome r = RunAsyncFile(
      "1 a=1 delay_ms=80\n"
      "3\n"
      "7 delay_ms=40\n"
      "2 rows=2\n",
      Quiet());
  EXPECT_EQ(r.code, kResultFailed) << r.err;
  EXPECT_EQ(WithoutTimes(r.out),
            u8"\n"
            u8"< #2 error after T ms: 3\n"
            u8"ErrNo -61: 消息返回:请检查柜台是否已断开!\n"
            u8"\n"
            u8"< #4 answer after T ms: 2 rows=2\n"
            u8"no\n--\n0\n1\n"
            u8"\n"
            u8"< #3 time-out after T ms: 7 delay_ms=40\n"
            u8"ErrNo -61 (error_no -9990): [前置机超时处理],ID[3]可能原因该消息柜台长时间未返回！\n"
            u8"\n"
            u8"< #1 answer after T ms: 1 a=1 delay_ms=80\n"
            u8"a  delay_ms\n-  --------\n1  80\n"
            u8"\n"
            u8"summary: 4 sent from 1 thread in T s: 4 submitted, 0 refused, 0 raised; 2 answered, "
            u8"1 error, 1 time-out, 0 never ended\n"
            u8"latency ms from UnAsynEntryEx to ExecThreadFuncEx (4 delivered): min T  p50 T  "
            u8"p90 T  p99 T  p99.9 T  max T\n");
  EXPECT_EQ(r.err, "");
}

TEST(AsyncRun, SeveralThreadsSubmitEveryRequestOnceAndEachEndsOnce) {
  HostOptions o = Quiet();
  o.threads = 4;
  // 3 lines times 40 repeats give 120 requests, enough for the throughput line to appear.
  o.repeat = 40;
  o.brief = true;
  Outcome r = RunAsyncFile("1 a=1\n2 rows=3 delay_ms=2\n2 rows=2000\n", o);
  EXPECT_EQ(r.code, kAllAnswered) << r.err;
  // A multiset keeps duplicates, so a request that ended twice would show up as a difference
  // between its size and that of the set built from it below.
  std::multiset<int> numbers;
  std::istringstream lines(r.out);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    // Only answers match, so an error, time-out or refusal would leave the count short of 120.
    if (std::regex_match(line, m, std::regex(R"(< #(\d+) answer after \S+ ms: (.*) => (.*))"))) {
      numbers.insert(std::stoi(m[1]));
      // Number 5 gives (5 - 1) % 3 = 1, the second line of the file. This catches an answer
      // matched to the wrong request even when the totals are right.
      int request = (std::stoi(m[1]) - 1) % 3;  // request k is the file's line k mod 3
      const char* expected[][2] = {
          {"1 a=1", "1 row"}, {"2 rows=3 delay_ms=2", "3 rows"}, {"2 rows=2000", "2000 rows"}};
      EXPECT_EQ(m[2], expected[request][0]) << line;
      EXPECT_EQ(m[3], expected[request][1]) << line;
    }
  }
  ASSERT_EQ(numbers.size(), 120u) << r.out;
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 120);
  EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), 120u) << "one end each";
  EXPECT_NE(WithoutTimes(r.out).find(
                "summary: 120 sent from 4 threads in T s: 120 submitted, 0 refused, 0 raised; 120 "
                "answered, 0 errors, 0 time-outs, 0 never ended\nlatency ms from UnAsynEntryEx to "
                "ExecThreadFuncEx (120 delivered): min T  p50 T  p90 T  p99 T  p99.9 T  max T\n"
                "throughput: N deliveries/s\n"),
            std::string::npos)
      << r.out;
}

// One thread submits in order, and the first two requests end inside their own submission, so they
// are shown before the third is sent and the order is fixed. The raised one has no "=>" part
// because its message goes to err. Only the third was delivered, so the latency covers one
// request.
TEST(AsyncRun, RefusedAndRaisingSubmissionsEndAtOnce) {
  HostOptions o = Quiet();
  o.brief = true;
  Outcome r = RunAsyncFile("9 fund_account=7\n4\n1 a=1\n", o);
  EXPECT_EQ(r.code, kBroken);
  EXPECT_EQ(WithoutTimes(r.out),
            u8"< #1 refused after T ms: 9 fund_account=7 => result -59: "
            u8"登录失败:资金账户:7,上次登录失败,请稍后再登录\n"
            u8"< #2 raised after T ms: 4\n"
            u8"< #3 answer after T ms: 1 a=1 => 1 row\n"
            u8"\n"
            u8"summary: 3 sent from 1 thread in T s: 1 submitted, 1 refused, 1 raised; 1 answered, "
            u8"0 errors, 0 time-outs, 0 never ended\n"
            u8"latency ms from UnAsynEntryEx to ExecThreadFuncEx (1 delivered): min T  p50 T  "
            u8"p90 T  p99 T  p99.9 T  max T\n");
  EXPECT_EQ(r.err, u8"#2 raised: UnAsynEntryEx: [1.3]前置接口不支持该功能号! 功能号=4\n");
}

TEST(AsyncRun, ARequestThatNeverEndsIsNamedWhenTheWaitIsOver) {
  HostOptions o = Quiet();
  o.brief = true;
  // Keeps the test short. The value is an option and not a measurement, so "0.20" can be compared
  // literally.
  o.waitSeconds = 0.2;
  Outcome r = RunAsyncFile("# the first never ends\n8 a=1\n1 b=2\n", o);
  EXPECT_EQ(r.code, kBroken);
  EXPECT_EQ(r.err,
            "1 request has not ended 0.20 s after the last submission (no answer, error or "
            "time-out from ExecThreadFuncEx):\n"
            "  #1 (line 2): 8 a=1\n");
  EXPECT_NE(r.out.find("; 1 answered, 0 errors, 0 time-outs, 1 never ended\n"), std::string::npos)
      << r.out;
}

TEST(AsyncRun, AnAnswerDeliveredTwiceIsReportedTheSecondTime) {
  HostOptions o = Quiet();
  o.brief = true;
  // The 50 ms delay of the second request keeps the run going long enough for the repeated
  // delivery to arrive; otherwise polling would stop as soon as no request was left.
  Outcome r = RunAsyncFile("10 a=1\n1 b=2 delay_ms=50\n", o);
  EXPECT_EQ(r.code, kBroken);
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(R"(ExecThreadFuncEx delivered an answer for no request on its way )"
                        R"(\(ReqData \S+, ReqDataLen \d+, ErrNo 0\)\n)")))
      << r.err;
  EXPECT_NE(r.out.find("< #1 answer after"), std::string::npos);
  // The repeated delivery is counted apart and does not raise the number of answered requests.
  EXPECT_NE(r.out.find("; 2 answered, 0 errors, 0 time-outs, 0 never ended, 1 answer for no "
                       "request\n"),
            std::string::npos)
      << r.out;
}

TEST(AsyncRun, ExitCodeIsTheWorstEnd) {
  struct Case {
    const char* requests;
    int code;
  };
  // The cases put a failure before and after a success, since the order must not matter. A refusal
  // with a negative result ranks as a failed request, while a raise or an unreadable answer means
  // a broken run.
  const Case cases[] = {
      {"1 a=1\n2 rows=1\n", kAllAnswered},
      {"1 a=1\n3\n", kResultFailed},
      {"7\n1 a=1\n", kResultFailed},
      {"9 fund_account=1\n", kResultFailed},
      {"6\n", kBroken},  // unreadable answer
      {"1 a=1\n4\n", kBroken},
  };
  for (const Case& c : cases) {
    HostOptions o = Quiet();
    o.brief = true;
    EXPECT_EQ(RunAsyncFile(c.requests, o).code, c.code) << c.requests;
  }
}

TEST(AsyncRun, ALongRunShowsProgressAndTheConnection) {
  HostOptions o;
  // Against a delay of 300 ms this leaves time for several progress lines while the request is on
  // its way.
  o.progressSeconds = 0.05;
  o.brief = true;
  o.close = true;
  Outcome r = RunAsyncFile("1 a=1 delay_ms=300\n", o);
  EXPECT_EQ(r.code, kAllAnswered) << r.err;
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // output begins with these lines.
  EXPECT_EQ(r.out.rfind("connection 3 to 127.0.0.1:9100\n"
                        "submitting 1 request with UnAsynEntryEx from 1 thread, collecting with "
                        "ExecThreadFuncEx\n"
                        "... ",
                        0),
            0u)
      << r.out;
  EXPECT_NE(WithoutTimes(r.out).find("... T s: 1 of 1 sent, 0 ended (0 answered, 0 errors, 0 "
                                     "time-outs, 0 refused), 1 on their way, PendingCount 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("DelConnect: 0\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zelk::host_tool
