/*
 * Runs the free logging call against a real file writer: filtering by level, stars in place of a
 * secret, entries made before a writer exists, and writers swapped while other threads log. The
 * installed writer and the library level are process-wide state shared by the tests, so a writer
 * is replaced or detached before it is stopped or destroyed. Files are read after Stop.
 */
#include "log/write_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "common/date_time.h"
#include "log/kw_write_log.h"
#include "platform/platform.h"
#include "testing/polling.h"

namespace zelk {
namespace {

using testkit::CountOf;
using testkit::ReadFileBytes;
using testkit::ScratchFolder;

class LogCallFixture : public ::testing::Test {
 protected:
  ScratchFolder Dir{"call"};

  std::unique_ptr<TKwWriteLog> MakeWriter(const std::string& sub = "frontlogs") {
    WriteLogOptions o;
    o.settingsFolder = Dir.Path();  // no KwServerInfo.ini: the writer's level is 0
    // FileOf relies on this date for the file name, and the time gives the 09:05:03.007 prefix
    // that the tests look for.
    o.now = [] { return EncodeDateTime(2024, 1, 31, 9, 5, 3, 7); };
    return std::make_unique<TKwWriteLog>("app_", Dir.Path() + sub, 100, o);
  }
  std::string FileOf(const std::string& sub = "frontlogs") const {
    return Dir.Path() + sub + platform::kPathSep + "20240131app_.log";
  }
  // Without this the level 3 set last by DropsCallsAboveLibraryLevel would stay in force for later
  // tests in the same process.
  void TearDown() override { SetLibraryLogLevel(0); }
};

TEST_F(LogCallFixture, DropsCallsAboveLibraryLevel) {
  struct Case {
    int library, call;
    bool written;
  };
  // A call passes when its level is not above the library's: 3 passes at 3, 4 does not, and a
  // library level of -1 drops even level 0.
  const Case cases[] = {{0, 0, true}, {0, 1, false}, {-1, 0, false}, {3, 3, true}, {3, 4, false}};
  auto log = MakeWriter();
  InstallLogWriter(log.get());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SetLibraryLogLevel(cases[i].library);
    WriteLog("case " + std::to_string(i), "", cases[i].call);
  }
  InstallLogWriter(nullptr);
  log->Stop();
  std::string all = ReadFileBytes(FileOf());
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(all.find("-->case " + std::to_string(i) + "\r\n") != std::string::npos,
              cases[i].written)
        << i;
}

TEST_F(LogCallFixture, ReplacesEverySecretByStars) {
  struct Case {
    std::string msg, secret, line;
  };
  // Matching is case-sensitive and runs left to right without overlap, so "aaa" with "aa" has one
  // match and keeps its last a. An empty secret replaces nothing.
  const Case cases[] = {
      {"pwd=abc1;again abc1", "abc1", "pwd=***;again ***"},
      {"no secret here", "xyz", "no secret here"},
      {"ABC1 abc1", "abc1", "ABC1 ***"},
      {"aaa", "aa", "***a"},
      {"密码:口令", "口令", "密码:***"},
      {"plain", "", "plain"},
  };
  auto log = MakeWriter();
  InstallLogWriter(log.get());
  for (const Case& c : cases) WriteLog(c.msg, c.secret);
  InstallLogWriter(nullptr);
  log->Stop();
  std::string want;
  for (const Case& c : cases) want += "09:05:03.007-->" + c.line + "\r\n";
  EXPECT_EQ(ReadFileBytes(FileOf()), want);
}

// Runs in a process of its own, the only way to see the state before any writer existed.
// Returns what went wrong, "" when nothing did.
std::string KeptEntriesScenario(
    const std::function<std::unique_ptr<TKwWriteLog>(const std::string&)>& make,
    const std::function<std::string(const std::string&)>& fileOf) {
  // Entries 0 to 4095 fill the limit of 4096 and the last four exceed it. Entry 0 passes no
  // secret, so its text can be found; in the others "early" becomes stars, which shows that kept
  // entries are masked too.
  for (int i = 0; i < 4100; ++i) WriteLog("early " + std::to_string(i), i == 0 ? "" : "early");
  auto a = make("frontlogs_a");
  InstallLogWriter(a.get());
  WriteLog("installed");
  InstallLogWriter(nullptr);
  // A writer has existed by now, so this entry must be lost instead of being kept for b.
  WriteLog("detached");
  auto b = make("frontlogs_b");
  InstallLogWriter(b.get());
  InstallLogWriter(nullptr);
  a->Stop();
  b->Stop();

  std::string all = ReadFileBytes(fileOf("frontlogs_a"));
  // 4096 kept entries and "installed" make 4097 lines.
  if (CountOf(all, "\r\n") != 4097) return "lines in a: " + std::to_string(CountOf(all, "\r\n"));
  // Kept entries carry the real time they were made, not the writer's clock.
  if (all.find("-->early 0\r\n") != 12 || all.rfind("09:05:03.007", 0) == 0)
    return "first line: " + all.substr(0, 40);
  if (all.find("-->*** 4095\r\n") == std::string::npos) return "last kept entry missing";
  if (all.find("-->*** 4096\r\n") != std::string::npos) return "entry over the limit kept";
  if (all.find("09:05:03.007-->installed\r\n") == std::string::npos) return "installed missing";
  if (ReadFileBytes(fileOf("frontlogs_b")).find("detached") != std::string::npos)
    return "detached entry kept";
  return "";
}

TEST_F(LogCallFixture, KeepsEarlyEntriesWithTheirTimeUntilAWriterIsInstalled) {
  // This style starts the test binary afresh for the child, so writers installed by earlier tests
  // leave no state behind in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _Exit runs no destructors, hence the explicit Dir.Remove() inside the child.
  EXPECT_EXIT(
      {
        std::string why =
            KeptEntriesScenario([this](const std::string& sub) { return MakeWriter(sub); },
                                [this](const std::string& sub) { return FileOf(sub); });
        Dir.Remove();
        std::fprintf(stderr, "%s", why.c_str());
        std::fflush(stderr);
        std::_Exit(why.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LogCallFixture, ReplacingOrRemovingAWriterWaitsForCallsInsideIt) {
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (!stop) {
        // One call in three passes "ace" and writes "r***", so calls with and without a secret
        // both run during the swaps.
        WriteLog("race", calls++ % 3 ? "" : "ace");
      }
    });
  for (int round = 0; round < 30; ++round) {
    auto a = MakeWriter("a" + std::to_string(round));
    InstallLogWriter(a.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto b = MakeWriter("b" + std::to_string(round));
    InstallLogWriter(b.get());
    a.reset();  // replaced: no call may still be inside it
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    InstallLogWriter(nullptr);
    b.reset();
  }
  stop = true;
  // The threads hold references to stop and calls, so they must end before those go out of scope.
  for (auto& th : threads) th.join();
  EXPECT_GT(calls.load(), 0);
}

}  // namespace
}  // namespace zelk
