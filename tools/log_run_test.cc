/*
 * Runs the whole tool in process, from an argument list to captured output, messages and exit
 * status. The tests write logs into scratch folders, call RunLog and compare exact lines or
 * telling fragments. Between them they cover filtering with masked accounts, the summary's
 * figures, bad input, a large log and a log that grows, is renamed and moves to the next day while
 * being followed. The follow test plays the writer from inside the hooks, so its steps fall at
 * fixed points between looks.
 */
#include "tools/log_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "testing/files.h"
#include "tools/log_options.h"
#include "tools/log_test_util.h"

namespace zelk::log_tool {
namespace {

using test::LogText;

// The status starts at -1, which is none of the tool's exit values, so an unset status cannot pass
// for a result.
struct Result {
  int status = -1;
  std::string out, err;
  // The printed log lines, without the "==> file <==" lines and blank lines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
      // getline removes the line feed but leaves the carriage return, which would make the
      // comparison with the plain expected strings fail.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (!l.empty() && l.compare(0, 4, "==> ") != 0) lines.push_back(l);
    }
    return lines;
  }
};

// A parse error fails the test but does not stop it; the run goes on with whatever options were
// filled in.
Result RunLog(std::vector<std::string> args, const FollowHooks& hooks = {}) {
  LogOptions o;
  Result r;
  const std::string error = ParseLogOptions(args, o);
  EXPECT_EQ(error, "");
  std::ostringstream out, err;
  r.status = RunZelkLog(o, out, err, hooks);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Two days of one log: a rotated part and the file being written on the 31st, then the 1st,
// which begins with an entry queued just before midnight.
class LogFolderFixture : public ::testing::Test {
 protected:
  // The three files hold six requests: one each for 200, 302 and 401, and three for 403. The
  // summary test expects exact file names and line numbers, so adding or moving a line here
  // changes its expected text too.
  void SetUp() override {
    dir_.Write("20240131app__1.log",
               LogText({"09:00:00.000-->[UniEntry]FuncNO:200",
                        "09:00:00.001-->登录柜台功能号：610301  Fix_SetString-FID_KHH(605):100001,"
                        "Fix_SetString-FID_JYMM(598):***",
                        "09:00:00.002-->取到柜台返回的客户号(sFundAcco100001)为：8800001",
                        "09:30:00.000-->[UniEntry]FuncNO:403",
                        "09:30:00.001-->[403]_410503 :|FID_KHH(605_3):8800001",
                        "09:30:00.015-->[403]_410503,返回结果数:2"}));
    // The last line starts a request whose remaining lines are in the next file. The 403 request
    // here gets 0 results, which the summary counts as error -60 and not as an answer.
    dir_.Write("20240131app_.log",
               LogText({"10:00:00.000-->[UniEntry]FuncNO:302",
                        "10:00:00.001-->[302]_410411 :|FID_KHH(605_3):8800002|FID_WTSL(684_1):200",
                        "10:00:00.030-->[302]_410411,通信或业务失败!lRetCode[-120]ErrMsg[资金不足]",
                        "10:00:01.000-->[UniEntry]FuncNO:403",
                        "10:00:01.001-->[403]_410503 :|FID_KHH(605_3):8800001",
                        "10:00:01.100-->[403]_410503,返回结果数:0",
                        "23:59:59.990-->[UniEntry]FuncNO:401"}));
    // The first stamp is later than the second, and that step back in time is what shows the day
    // change inside the file. The 401 request runs from 23:59:59.990 in the previous file to
    // 00:00:00.020 here, 30 ms across midnight.
    dir_.Write("20240201app_.log",
               LogText({"23:59:59.995-->[401]_410510 :|FID_KHH(605_3):8800001",
                        "00:00:00.020-->[401]_410510,返回结果数:3",
                        "08:00:00.000-->SendID[7]sFundAcco:100002,slKhhToKen.Values[sFundAcco]:***",
                        "08:00:00.001-->SendID[7]MsgID[5][403]_410503 :|FID_KHH(605_3):8800002",
                        "08:00:00.400-->MsgID[5][403]_410503,异步返回结果数:1"}));
  }
  std::string Folder() const { return dir_.Path(); }

  testkit::ScratchFolder dir_{"log_run_folder"};
};

// Function and account select whole requests, while time and text select single lines: searching
// for the error text prints one line of the 302 request, not three. Masking keeps the first and
// last digit, so 8800001 becomes 8*****1 and 100001 becomes 1****1.
TEST_F(LogFolderFixture, SelectsByTimeFunctionAccountAndTextWithAccountsMasked) {
  // The time cases pin the edges of a range. An end of 10:00:00 still takes in 10:00:00.030,
  // because the whole second counts, and an end of 07:59 leaves out 08:00:00.000. A start of 23:00
  // with an end of 00:30 runs over midnight.
  struct Case {
    std::vector<std::string> args;
    // In the account cases some expected lines carry no account at all. The first line of the
    // login comes before its number is known, and the last asynchronous line for 100002 is tied to
    // its request by MsgID[5] alone. An empty list means that nothing matched, which still ends
    // with kLogRead.
    std::vector<std::string> lines;
  } cases[] = {
      {{"--function", "302,401"},
       {u8"10:00:00.000-->[UniEntry]FuncNO:302",
        u8"10:00:00.001-->[302]_410411 :|FID_KHH(605_3):8*****2|FID_WTSL(684_1):200",
        u8"10:00:00.030-->[302]_410411,通信或业务失败!lRetCode[-120]ErrMsg[资金不足]",
        u8"23:59:59.990-->[UniEntry]FuncNO:401",
        u8"23:59:59.995-->[401]_410510 :|FID_KHH(605_3):8*****1",
        u8"00:00:00.020-->[401]_410510,返回结果数:3"}},
      // By its customer number once the login has shown it.
      {{"--account", "100001", "--function", "200,403"},
       {u8"09:00:00.000-->[UniEntry]FuncNO:200",
        u8"09:00:00.001-->登录柜台功能号：610301  Fix_SetString-FID_KHH(605):1****1,"
        u8"Fix_SetString-FID_JYMM(598):***",
        u8"09:00:00.002-->取到柜台返回的客户号(sFundAcco1****1)为：8*****1",
        u8"09:30:00.000-->[UniEntry]FuncNO:403",
        u8"09:30:00.001-->[403]_410503 :|FID_KHH(605_3):8*****1",
        u8"09:30:00.015-->[403]_410503,返回结果数:2", u8"10:00:01.000-->[UniEntry]FuncNO:403",
        u8"10:00:01.001-->[403]_410503 :|FID_KHH(605_3):8*****1",
        u8"10:00:01.100-->[403]_410503,返回结果数:0"}},
      {{"--account", "100002"},
       {u8"08:00:00.000-->SendID[7]sFundAcco:1****2,slKhhToKen.Values[sFundAcco]:***",
        u8"08:00:00.001-->SendID[7]MsgID[5][403]_410503 :|FID_KHH(605_3):8*****2",
        u8"08:00:00.400-->MsgID[5][403]_410503,异步返回结果数:1"}},
      {{"--from", "10:00", "--to", "10:00:00"},
       {u8"10:00:00.000-->[UniEntry]FuncNO:302",
        u8"10:00:00.001-->[302]_410411 :|FID_KHH(605_3):8*****2|FID_WTSL(684_1):200",
        u8"10:00:00.030-->[302]_410411,通信或业务失败!lRetCode[-120]ErrMsg[资金不足]"}},
      // The entry queued before midnight belongs to the 31st.
      {{"--from", "2024-02-01", "--to", "2024-02-01 07:59"},
       {u8"00:00:00.020-->[401]_410510,返回结果数:3"}},
      {{"--from", "23:00", "--to", "00:30"},
       {u8"23:59:59.990-->[UniEntry]FuncNO:401",
        u8"23:59:59.995-->[401]_410510 :|FID_KHH(605_3):8*****1",
        u8"00:00:00.020-->[401]_410510,返回结果数:3"}},
      {{"--text", u8"资金不足"},
       {u8"10:00:00.030-->[302]_410411,通信或业务失败!lRetCode[-120]ErrMsg[资金不足]"}},
      {{"--function", "403", "--text", u8"返回结果数"},
       {u8"09:30:00.015-->[403]_410503,返回结果数:2", u8"10:00:01.100-->[403]_410503,返回结果数:0",
        u8"08:00:00.400-->MsgID[5][403]_410503,异步返回结果数:1"}},
      {{"--tail", "2"},
       {u8"08:00:00.001-->SendID[7]MsgID[5][403]_410503 :|FID_KHH(605_3):8*****2",
        u8"08:00:00.400-->MsgID[5][403]_410503,异步返回结果数:1"}},
      {{"--function", "716"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(Folder());
    const Result r = RunLog(args);
    std::string shown;
    // The arguments name the failing case, since all cases share one loop.
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(r.status, kLogRead) << shown << r.err;
    EXPECT_EQ(r.Lines(), c.lines) << shown;
  }
}

TEST_F(LogFolderFixture, SumsUpRequestsErrorsAndTheSlowestPerFunction) {
  const Result r = RunLog({"--summary", "--slowest", "2", Folder()});
  EXPECT_EQ(r.status, kLogRead) << r.err;
  const std::string expected =
      u8"6 requests, the first begun 2024-01-31 09:00:00.000, the last 2024-02-01 08:00:00.000\n"
      u8"\n"
      u8"front function 200: 1 request, 1 answered\n"
      u8"  slowest:\n"
      u8"    2 ms  2024-01-31 09:00:00.000  20240131app__1.log:1  sync\n"
      u8"\n"
      u8"front function 302: 1 request, 0 answered, 1 error\n"
      u8"  error -61, counter code -120: 1\n"
      u8"  slowest:\n"
      u8"    30 ms  2024-01-31 10:00:00.000  20240131app_.log:1  sync\n"
      u8"\n"
      u8"front function 401: 1 request, 1 answered\n"
      u8"  slowest:\n"
      u8"    30 ms  2024-01-31 23:59:59.990  20240131app_.log:7  sync\n"
      u8"\n"
      u8"front function 403: 3 requests, 2 answered, 1 error\n"
      u8"  error -60: 1\n"
      u8"  slowest:\n"
      u8"    400 ms  2024-02-01 08:00:00.000  20240201app_.log:3  async MsgID[5]\n"
      u8"    100 ms  2024-01-31 10:00:01.000  20240131app_.log:4  sync\n";
  EXPECT_EQ(r.out, expected);

  // Only the asynchronous request belongs to this account. Requiring position 0 ties the count to
  // the start of the report.
  const Result mine = RunLog({"--summary", "--account", "100002", Folder()});
  EXPECT_EQ(mine.out.find(u8"1 request, the first begun 2024-02-01 08:00:00.000"), 0u) << mine.out;
  EXPECT_EQ(mine.out.find("front function 200"), std::string::npos) << mine.out;
}

TEST(LogRunTest, BadInputEndsWithAMessageAndStatusOne) {
  testkit::ScratchFolder dir("log_run_bad");
  std::string garbage;
  // 131 is odd, so the sequence passes through all 256 byte values, zero and line ends included,
  // before it repeats: 7, 138, 13 and so on. The content is the same on each run.
  for (int i = 0; i < 300000; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  dir.Write("garbage.log", garbage);
  dir.Write("long.log", LogText({"09:00:00.000-->" + std::string(100 * 1024, 'x'),
                                 "09:00:00.001-->after the long line"}));
  // Ten megabytes without a line end.
  dir.Write("endless.log", "09:00:00.000-->" + std::string(10 << 20, 'y'));
  // Two differently named logs in one folder leave the tool without a single log to read, and it
  // reports that instead of mixing them.
  platform::CreateDirs(dir.Path() + "two");
  dir.Write("two/20240131a_.log", "");
  dir.Write("two/20240131b_.log", "");
  platform::CreateDirs(dir.Path() + "empty");

  // An empty string in lines stands for the line that was cut, which the loop blanks before
  // comparing.
  struct Case {
    std::vector<std::string> args;
    const char* message;
    std::vector<std::string> lines;
  } cases[] = {
      {{dir.Path() + "none.log"}, "no such file or folder", {}},
      {{dir.Path() + "garbage.log"}, "not a log of the library", {}},
      {{dir.Path() + "long.log"}, "cut to 65536", {"", "09:00:00.001-->after the long line"}},
      {{dir.Path() + "endless.log"}, "line longer than 65536 bytes cut", {""}},
      {{dir.Path() + "two"}, "several logs", {}},
      {{dir.Path() + "empty"}, "no log files", {}},
      {{"--summary", dir.Path() + "garbage.log"}, "not a log of the library", {}},
  };
  for (const Case& c : cases) {
    const Result r = RunLog(c.args);
    // Status 1 does not mean that nothing was printed: long.log yields its cut line and the one
    // after it, and still counts as a problem.
    EXPECT_EQ(r.status, kLogInputProblem) << c.args.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args.back() << ": " << r.err;
    std::vector<std::string> lines = r.Lines();
    // Blanking keeps some 64 KB of filler out of the table and out of failure messages.
    if (!lines.empty() && lines[0].size() > 1000) lines[0] = "";  // the cut line
    // A summary is not made of log lines, so its status and message are all that is compared.
    if (!c.args.empty() && c.args[0] == "--summary") continue;
    EXPECT_EQ(lines, c.lines) << c.args.back();
  }
}

TEST(LogRunTest, SumsUpAHugeLogInBoundedSteps) {
  testkit::ScratchFolder dir("log_run_huge");
  // At one request a second this spans 60000 s, or 16 h 40 min, so the stamps stay within one day
  // and keep rising.
  const int kRequests = 60000;
  {
    // The inner block closes the stream, so the file is complete before the tool opens it. Binary
    // mode keeps the line ends exactly as written.
    std::ofstream out(dir.Path() + "20240131app_.log", std::ios::binary);
    for (int i = 0; i < kRequests; ++i) {
      char stamp[32];
      const int ms = i * 1000;
      // For i = 3661, ms is 3661000 and the stamp reads 01:01:01.661.
      std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d-->", ms / 3600000 % 24,
                    ms / 60000 % 60, ms / 1000 % 60, i % 1000);
      // Odd i gives function 403 and even i gives 401. A result count of 0 falls on multiples of
      // ten, which are even, so all 6000 errors land on 401 and leave it 24000 answers out of
      // 30000.
      out << stamp << "[UniEntry]FuncNO:" << (i % 2 ? 403 : 401) << "\r\n"
          << stamp << "[403]_410503 :|FID_KHH(605_3):8800001|FID_QQHS(8202_1):20|"
          << std::string(200, 'z') << "\r\n"
          << stamp << "[403]_410503,返回结果数:" << (i % 10 ? 5 : 0) << "\r\n";
    }
  }
  const Result r = RunLog({"--summary", dir.Path()});
  EXPECT_EQ(r.status, kLogRead) << r.err;
  EXPECT_NE(r.out.find("front function 401: 30000 requests, 24000 answered, 6000 errors"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("front function 403: 30000 requests, 30000 answered"), std::string::npos);
}

TEST(LogRunTest, FollowsTheLogAsTheWriterRotatesAndChangesDay) {
  testkit::ScratchFolder dir("log_run_follow");
  const std::string main = dir.Path() + "20240131app_.log";
  std::vector<std::string> existing;
  // The stamps run from .010 to .021; starting at 10 keeps two digits after the literal zero.
  for (int i = 0; i < 12; ++i)
    existing.push_back("09:00:00.0" + std::to_string(10 + i) + "-->old " + std::to_string(i));
  dir.Write("20240131app_.log", LogText(existing));
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next look.
  auto append = [](const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
  };
  int look = 0;
  FollowHooks hooks;
  // Nothing really sleeps, yet the tool still adds 5 ms of idle time for an empty look.
  hooks.sleep = [](int32_t) {};
  // The first call comes after the existing lines were printed, and later ones after each further
  // look. What a case writes is therefore found by the look that follows it.
  hooks.afterLook = [&] {
    switch (look++) {
      case 0:
        // The second entry has no line end yet. It must be held back until the next step completes
        // it, or it would come out in two pieces.
        append(main, LogText({"09:00:01.000-->new 1"}) + "09:00:01.001-->new");
        break;
      case 1:  // the rest of the line, then the writer renames the file aside and begins anew
        // These bytes reach the file just before it is renamed, so the follower has to finish the
        // old file under its new name before turning to the fresh one.
        append(main, " 2\r\n09:00:01.002-->new 3\r\n");
        platform::RenameFile(main, dir.Path() + "20240131app__1.log");
        dir.Write("20240131app_.log", LogText({"09:00:02.000-->new 4"}));
        break;
      case 2:
        // The old day's file grows in the same step in which the new day's file appears; new 5
        // must still come before new 6.
        append(main, LogText({"09:00:02.001-->new 5"}));
        dir.Write("20240201app_.log", LogText({"00:00:00.001-->new 6"}));
        break;
    }
  };
  const Result r = RunLog({"--follow", "--poll", "5", "--idle-exit", "15", dir.Path()}, hooks);
  EXPECT_EQ(r.status, kLogRead) << r.err;
  // Ten of the twelve old lines are shown when no tail is given, which makes old 2 the first.
  std::vector<std::string> expected = {"09:00:00.012-->old 2"};
  for (int i = 3; i < 12; ++i)
    expected.push_back("09:00:00.0" + std::to_string(10 + i) + "-->old " + std::to_string(i));
  for (const char* l : {"09:00:01.000-->new 1", "09:00:01.001-->new 2", "09:00:01.002-->new 3",
                        "09:00:02.000-->new 4", "09:00:02.001-->new 5", "00:00:00.001-->new 6"})
    expected.push_back(l);
  EXPECT_EQ(r.Lines(), expected) << r.out;
  EXPECT_NE(r.out.find("==> " + dir.Path() + "20240201app_.log <=="), std::string::npos);
  EXPECT_GE(look, 6);  // three looks with nothing new: 15 ms idle at 5 ms each
}

}  // namespace
}  // namespace zelk::log_tool
