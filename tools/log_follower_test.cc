#include "tools/log_follower.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/date_time.h"
#include "log/kw_write_log.h"
#include "platform/platform.h"
#include "testing/files.h"
#include "tools/log_test_util.h"

namespace zelk::log_tool {
namespace {

using test::CollectingSink;

// Logs written by the library's own writer, on days and with size checks the test decides.
class WriterFixture : public ::testing::Test {
 protected:
  testkit::ScratchFolder dir_{"log_follower"};
  std::atomic<int> day_{31};
  std::atomic<uint32_t> tick_{1000};
  std::atomic<bool> checkEveryEntry_{false};

  std::string Root() const { return dir_.Path() + "frontlogs"; }
  std::string File(const std::string& name) const { return Root() + platform::kPathSep + name; }

  // A writer whose files rotate past maxBytes, at its first entry's size check and, when
  // checkEveryEntry_, at every third entry's.
  std::unique_ptr<TKwWriteLog> Writer(double maxBytes = 300) {
    WriteLogOptions o;
    o.settingsFolder = dir_.Path();
    o.now = [this] {
      const int d = day_.load();
      return EncodeDateTime(2024, d > 31 ? 2 : 1, d > 31 ? d - 31 : d, 9, 30, 0, 0);
    };
    o.tickCount = [this] {
      static thread_local int calls = 0;
      if (checkEveryEntry_ && ++calls % 3 == 0) tick_ += 60001;
      return tick_.load();
    };
    tick_ += 60001;  // a new writer checks the size at its first entry
    return std::make_unique<TKwWriteLog>("app_", Root(), maxBytes / 1048576.0, o);
  }

  static void Write(TKwWriteLog& w, int from, int to) {
    for (int i = from; i < to; ++i) w.AddLog("entry " + std::to_string(i), "", 0);
  }

  static std::vector<std::string> Texts(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(l.substr(15));
    return out;
  }
  static std::vector<std::string> Entries(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back("entry " + std::to_string(i));
    return out;
  }
};

TEST_F(WriterFixture, PassesEveryLineOnceAcrossRotationsTheDailyChangeAndAHalfLine) {
  auto w = Writer();
  Write(*w, 0, 5);
  w->Stop();
  LogFollower follower = LogFollower::ForFolder(Root(), "app_", 65536);
  CollectingSink sink;
  follower.Poll(sink);
  EXPECT_EQ(Texts(sink.lines), Entries(0, 5));

  // Several rotations between two looks.
  checkEveryEntry_ = true;
  w = Writer();
  Write(*w, 5, 40);
  w->Stop();
  ASSERT_TRUE(platform::FileExists(File("20240131app__1.log")));
  ASSERT_TRUE(platform::FileExists(File("20240131app__2.log")));
  follower.Poll(sink);
  EXPECT_EQ(Texts(sink.lines), Entries(0, 40));

  // The next day, with a rotation on the new day's first check.
  day_ = 32;
  w = Writer(60);
  Write(*w, 40, 45);
  w->Stop();
  w = Writer(60);
  Write(*w, 45, 47);
  w->Stop();
  ASSERT_TRUE(platform::FileExists(File("20240201app__1.log")));
  follower.Poll(sink);
  EXPECT_EQ(Texts(sink.lines), Entries(0, 47));

  // A line the writer has not finished yet.
  const std::string main = File("20240201app_.log");
  std::ofstream(main, std::ios::binary | std::ios::app) << "09:30:00.000-->entry 4";
  follower.Poll(sink);
  EXPECT_EQ(sink.lines.size(), 47u);
  std::ofstream(main, std::ios::binary | std::ios::app) << "7\r\n";
  follower.Poll(sink);
  follower.Poll(sink);
  EXPECT_EQ(Texts(sink.lines), Entries(0, 48));
  EXPECT_TRUE(sink.problems.empty()) << ::testing::PrintToString(sink.problems);
}

TEST_F(WriterFixture, KeepsUpWithAWriterThatRotatesAndChangesDayWhileItLooks) {
  constexpr int kEntries = 3000;
  checkEveryEntry_ = true;
  auto w = Writer(2000);
  Write(*w, 0, 1);
  w->Stop();
  w = Writer(2000);
  LogFollower follower = LogFollower::ForFolder(Root(), "", 65536);
  std::atomic<bool> done{false};
  std::atomic<size_t> passedOn{0};  // lines the follower has passed on so far
  std::thread writer([&] {
    for (int i = 1; i < kEntries; ++i) {
      if (i == kEntries / 2) {
        // The first half written on the 31st, with rotations on both days: the day changes only
        // once the follower has passed on the half's last line, which the writer wrote before.
        // (How much the writer has yet to write is only known roughly.)
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (passedOn.load() < static_cast<size_t>(i) &&
               std::chrono::steady_clock::now() < deadline)
          platform::SleepMs(1);
        day_ = 32;
      }
      w->AddLog("entry " + std::to_string(i), "", 0);
      if (i % 100 == 0) platform::SleepMs(1);
    }
    w->Stop();
    done = true;
  });
  CollectingSink sink;
  while (!done) {
    follower.Poll(sink);
    passedOn = sink.lines.size();
    platform::SleepMs(1);
  }
  writer.join();
  follower.Poll(sink);
  EXPECT_EQ(Texts(sink.lines), Entries(0, kEntries));
  EXPECT_TRUE(sink.problems.empty()) << ::testing::PrintToString(sink.problems);
  EXPECT_TRUE(platform::FileExists(File("20240131app__5.log")));
}

TEST_F(WriterFixture, WaitsInAnEmptyFolderForTheFirstLog) {
  platform::CreateDirs(Root());
  LogFollower follower = LogFollower::ForFolder(Root(), "", 65536);
  CollectingSink sink;
  follower.Poll(sink);
  EXPECT_TRUE(sink.lines.empty());
  auto w = Writer();
  Write(*w, 0, 3);
  w->Stop();
  follower.Poll(sink);
  EXPECT_EQ(Texts(sink.lines), Entries(0, 3));
}

TEST_F(WriterFixture, AFileOfAnEarlierDayLeadsOnToTheDaysAfterIt) {
  auto w = Writer();
  Write(*w, 0, 2);
  w->Stop();
  day_ = 33;
  w = Writer();
  Write(*w, 2, 4);
  w->Stop();
  LogFollower follower = LogFollower::ForFile(File("20240131app_.log"), 65536);
  CollectingSink sink;
  follower.Poll(sink);
  EXPECT_EQ(Texts(sink.lines), Entries(0, 4));
}

TEST(LogFollowerTest, AFileBegunAnewIsReadFromItsStart) {
  testkit::ScratchFolder dir("log_follower_plain");
  const std::string path = dir.Write("copy.txt", test::LogText({"09:00:00.001-->one, long"}));
  LogFollower follower = LogFollower::ForFile(path, 65536);
  CollectingSink sink;
  follower.Poll(sink);
  dir.Write("copy.txt", test::LogText({"09:00:00.002-->two"}));
  follower.Poll(sink);
  EXPECT_EQ(sink.lines,
            (std::vector<std::string>{"09:00:00.001-->one, long", "09:00:00.002-->two"}));
  ASSERT_EQ(sink.notes.size(), 1u);
  EXPECT_NE(sink.notes[0].find("began anew"), std::string::npos);
}

}  // namespace
}  // namespace zelk::log_tool
