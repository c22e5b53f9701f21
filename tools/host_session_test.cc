/*
 * Runs RunHost against small scripted libraries and compares its exit code and both output streams
 * with expected text. A test builds HostOptions, mostly with Quiet, and passes them to RunWith,
 * which fills in the usual library and captures out and err. The number that starts a request
 * picks the scripted reply: 1 echoes its fields as a table, 3 gives a negative result, 4 raises.
 * The tests share one scratch folder for request files and no other state.
 */
#include "tools/host_session.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/platform.h"
#include "testing/files.h"
#include "tools/front_library.h"

namespace zelk::host_tool {
namespace {

// "zelk_host_fake_front" (scripted answers) or "zelk_host_fake_partial" (no UniEntry).
std::string FakeLibrary(const std::string& name) {
  // The parts are joined without a separator, so BinFolder() has to end in one.
  return testkit::BinFolder() + name + platform::kSharedLibrarySuffix;
}

// Where the request files of the tests are written.
const testkit::ScratchFolder& Files() {
  // Made at the first call and kept for the whole process. Tests reuse the name requests.txt in
  // it, so each run has to finish before the next Write.
  static const testkit::ScratchFolder dir("host_session");
  return dir;
}

// One run against the scripted stand-in (connection 3).
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Takes the options by copy, so filling in libraryPath leaves the caller's unchanged. A test that
// needs another library sets the path first. Both streams are new for each run, so no text carries
// over from an earlier one.
Outcome RunWith(HostOptions o) {
  if (o.libraryPath.empty()) o.libraryPath = FakeLibrary("zelk_host_fake_front");
  std::ostringstream out, err;
  int code = RunHost(o, out, err);
  return {code, out.str(), err.str()};
}

// With quiet set, the expected output holds the answers alone, without the "connection 3 to" line,
// so a test can compare the whole text.
HostOptions Quiet(std::vector<std::string> request) {
  HostOptions o;
  o.quiet = true;
  o.requestWords = std::move(request);
  return o;
}

// The request is one word holding a full line, so its quotes must keep the blank inside the value.
// The rule under the second heading is five dashes because a Chinese character counts as two
// columns: 2 + 1 + 2.
TEST(HostSession, SendsTheRequestPackAndShowsTheAnswerTableInUtf8) {
  Outcome r = RunWith(Quiet({u8"1 a=1 名=\"张 三\""}));  // the stand-in echoes the request
  EXPECT_EQ(r.code, kAllAnswered) << r.err;
  EXPECT_EQ(r.out, u8"a  名\n-  -----\n1  张 三\n");
  EXPECT_EQ(r.err, "");
}

// 602 line ends are the heading, the rule and 600 rows. Finding row 599 whole shows that the far
// end of the moved answer was read.
TEST(HostSession, TakesAnAnswerTheLibraryMovedToALargerBuffer) {
  Outcome r = RunWith(Quiet({"2", "rows=600"}));
  EXPECT_EQ(r.code, kAllAnswered) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 602);
  EXPECT_NE(r.out.find(u8"\n599  证券599\n"), std::string::npos);
}

TEST(HostSession, ResultsAndRaisedErrorsSetTheExitCode) {
  struct Case {
    std::vector<std::string> request;
    int code;
    const char* out;
    const char* err;
  };
  // A negative result is still an answer, so it goes to out and err stays empty. A raise or an
  // unreadable answer goes to err and gives the higher code.
  const Case cases[] = {
      {{"3"}, kResultFailed, u8"result -61: 请检查柜台是否已断开!\n", ""},
      {{"4"}, kBroken, "", u8"raised: UniEntry:前置接口不支持该功能号! 功能号=4\n"},
      {{"6"}, kBroken, "", u8"answer of 21 bytes is no pack: 行、列数与实际不符\n"},
  };
  for (const Case& c : cases) {
    Outcome r = RunWith(Quiet(c.request));
    EXPECT_EQ(r.code, c.code) << c.request[0];
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A repeat of 3 means three sends in all, not one plus three more. Each answer is three lines:
// heading, rule, value.
TEST(HostSession, RepeatSendsTheRequestsAgainInOrder) {
  HostOptions o = Quiet({"1", "a=1"});
  o.repeat = 3;
  Outcome r = RunWith(o);
  EXPECT_EQ(r.code, kAllAnswered) << r.err;
  EXPECT_EQ(r.out, "a\n-\n1\na\n-\n1\na\n-\n1\n");
}

TEST(HostSession, HandsTheConnectionRecordOverByValue) {
  HostOptions o = Quiet({"5"});
  o.host = "10.1.1.1";
  o.port = 9100;
  o.branch = "8888";
  o.wtfs = "32";
  Outcome r = RunWith(o);
  EXPECT_EQ(r.out,
            "host      port  branch  wtfs  zero\n"
            "--------  ----  ------  ----  ----\n"
            "10.1.1.1  9100  8888    32    yes\n");
}

// The request would echo a table if it were sent, so the empty out shows that the run ended at the
// connect.
TEST(HostSession, ARaisingConnectStopsTheRun) {
  HostOptions o = Quiet({"1", "a=1"});
  o.host = "raise";
  Outcome r = RunWith(o);
  EXPECT_EQ(r.code, kBroken);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, u8"raised: 连接不成功!0\n");
}

TEST(HostSession, RunsEveryRequestOfAFileAndExitsWithTheWorstOutcome) {
  struct Case {
    const char* file;
    int code;
  };
  // The worst outcome counts, not the last: the second file gives 0, 1, 0 and exits with 1, the
  // third gives 1, 2, 0 and exits with 2.
  const Case cases[] = {
      {"# two fine\n1 a=1\n2 rows=1\n", kAllAnswered},
      {"1 a=1\n3\n1 b=2\n", kResultFailed},
      {"3\n4\n1 last=yes\n", kBroken},
  };
  for (const Case& c : cases) {
    HostOptions o;
    o.requestFile = Files().Write("requests.txt", c.file);
    o.test = true;
    o.close = true;
    Outcome r = RunWith(o);
    EXPECT_EQ(r.code, c.code) << c.file;
    // rfind with position 0 can match only at the start, so this tests how the output begins.
    EXPECT_EQ(r.out.rfind("connection 3 to 127.0.0.1:9100\nTestConnect: 0\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n> 1 "), std::string::npos) << "each answer follows its request";
    EXPECT_NE(r.out.find("DelConnect: 0\nlibrary log: " + platform::ExeFolder() + "frontlogs\n"),
              std::string::npos)
        << r.out;
  }
  // In this file the last request alone has the field "last", so its table proves that the run
  // went on after the failed result and the raise.
  HostOptions o;
  o.requestFile = Files().Write("requests.txt", "3\n4\n1 last=yes\n");
  EXPECT_NE(RunWith(o).out.find("last\n----\nyes\n"), std::string::npos)
      << "a raise does not end the run";
}

TEST(HostSession, BadInputOrLibraryEndsTheRunBeforeAnyCall) {
  std::string partial = FakeLibrary("zelk_host_fake_partial");
  struct Case {
    HostOptions options;
    std::string err;
  };
  HostOptions badLine = Quiet({"1 a=\"open"});
  HostOptions badFile;
  badFile.requestFile = Files().Write("bad.txt", "1 a=1\n\n2 =x\n");
  HostOptions missingFile;
  missingFile.requestFile = testkit::BinFolder() + "no_such_requests.txt";
  HostOptions longHost = Quiet({"1"});
  longHost.host = std::string(40, 'h');
  HostOptions lacking = Quiet({"1"});
  lacking.libraryPath = partial;
  // Copied once the path is set, so both use the partial library. Async mode needs other exports,
  // and the message then lists those two and not UniEntry.
  HostOptions lackingAsync = lacking;
  lackingAsync.async = true;
  HostOptions untraced = Quiet({"1"});  // the scripted stand-in is no trace build
  untraced.trace = true;
  // Set here although RunWith would choose the same file, because the expected message below reads
  // the path from these options.
  untraced.libraryPath = FakeLibrary("zelk_host_fake_front");
  const Case cases[] = {
      {badLine, "unterminated quote\n"},
      {badFile, badFile.requestFile + ": line 3: field name missing in \"=x\"\n"},
      {missingFile, "cannot read " + missingFile.requestFile + "\n"},
      {longHost, "host: at most 33 bytes\n"},
      {lacking, "export UniEntry not found in " + partial + "\n"},
      {lackingAsync, "export UnAsynEntryEx not found in " + partial +
                         "\nexport ExecThreadFuncEx not found in " + partial + "\n"},
      {untraced, "export ZelkTrace_SetSink not found in " + untraced.libraryPath +
                     ": --trace needs the trace build of the library, " + TraceLibraryFileName() +
                     "\n"},
  };
  for (const Case& c : cases) {
    Outcome r = RunWith(c.options);
    EXPECT_EQ(r.code, kBroken);
    // The two request-file cases with bad input are not quiet, so an empty out also shows that the
    // connection line was never reached.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace zelk::host_tool
