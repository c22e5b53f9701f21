/*
 * Runs a real TKwWriteLog against scratch folders and compares the bytes it leaves on disk. Hooks
 * passed through WriteLogOptions replace its tick, clock, file opener and operator report, so that
 * minutes, midnights and disk failures happen on demand. The writer works on its own thread, so a
 * test either polls with WaitUntil for an intermediate state or ends the writer before it reads
 * the files. State used by the hooks is shared with that thread: it is atomic or locked, and has
 * to outlive the writer.
 */
#include "log/kw_write_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "common/date_time.h"
#include "platform/mutex.h"
#include "platform/platform.h"
#include "testing/polling.h"

namespace zelk {
namespace {

using testkit::CountOf;
using testkit::FileHolds;
using testkit::ReadFileBytes;
using testkit::ScratchFolder;
using testkit::WaitUntil;
using testkit::WriteFileBytes;

constexpr char kSep = platform::kPathSep;

// Tick and date-time the test moves by hand; the writer reads both from its own thread.
struct FakeClock {
  // Atomic because the test's thread changes the values while the writer's thread reads them; Time
  // is also read on the thread that calls AddLog.
  std::atomic<uint32_t> Tick{1000};
  // The single-digit parts show the zero padding: entries get the 12-character stamp 09:05:03.007
  // and go to files beginning with 20240131.
  std::atomic<double> Time{EncodeDateTime(2024, 1, 31, 9, 5, 3, 7)};

  // The lambdas keep a pointer to this clock, so it must live longer than the writer given these
  // options. openFile and report stay empty, which leaves the real ones in use.
  WriteLogOptions Options(const std::string& settingsFolder) {
    WriteLogOptions o;
    o.settingsFolder = settingsFolder;
    o.tickCount = [this] { return Tick.load(); };
    o.now = [this] { return Time.load(); };
    return o;
  }
};

class WriteLogFixture : public ::testing::Test {
 protected:
  // Folder and clock are fixture members, so they are still there when a writer local to a test
  // body is destroyed.
  ScratchFolder Dir{"writer"};
  FakeClock Clock;

  // Root without "frontlogs": main entries go to the FrontLogs sub-folder.
  std::string LogRoot() const { return Dir.Path() + "frontlogs" + kSep; }
  // The default date is the day on which Clock starts; a test that moves Clock.Time to another day
  // has to pass that day.
  std::string MainFile(const std::string& date = "20240131") const {
    return LogRoot() + date + "app_.log";
  }
  // With the default of 100 MiB no test here comes near a rotation; rotation tests pass a limit of
  // a few bytes instead.
  std::unique_ptr<TKwWriteLog> MakeWriter(double maxMB = 100) {
    return std::make_unique<TKwWriteLog>("app_", Dir.Path() + "frontlogs", maxMB,
                                         Clock.Options(Dir.Path()));
  }
};

TEST_F(WriteLogFixture, WritesTimeArrowTextAndCrLf) {
  auto log = MakeWriter();
  log->AddLog("abc", "", 0);
  log->AddLog("two\r\nlines", "", 0);
  // The length is given so that the string really holds the NUL and the four letters after it: 3 +
  // 1 + 4 = 8. Built from the literal alone it would end at "cut", and the cut made by the writer
  // would go untested.
  log->AddLog(std::string("cut\0here", 8), "", 0);
  log->Stop();
  EXPECT_EQ(ReadFileBytes(MainFile()),
            "09:05:03.007-->abc\r\n"
            "09:05:03.007-->two\r\nlines\r\n"
            "09:05:03.007-->cut\r\n");
}

TEST_F(WriteLogFixture, AppliesLevelFromKwServerInfo) {
  struct Case {
    const char* ini;  // nullptr: no file
    int level;
    bool written;
  };
  // An entry is written when its level is not above LogLevel. Without the file, or with a value
  // that is no number, LogLevel counts as 0; -1 silences even level 0. Section and key match in
  // any case, and blanks around the equals sign are ignored.
  const Case cases[] = {
      {nullptr, 0, true},
      {nullptr, 1, false},
      {"[WriteLog]\r\nLogLevel=-1\r\n", 0, false},
      {"[writelog]\r\nloglevel = 2\r\n", 2, true},
      {"[WriteLog]\r\nLogLevel=2\r\n", 3, false},
      {"[WriteLog]\r\nLogLevel=abc\r\n", 0, true},
  };
  for (const Case& c : cases) {
    ScratchFolder dir("level");
    if (c.ini) WriteFileBytes(dir.Path() + "KwServerInfo.ini", c.ini);
    {
      // The inner block ends the writer, whose destructor puts the entry on disk before the file
      // is read below.
      TKwWriteLog log("app_", dir.Path() + "frontlogs", 100, Clock.Options(dir.Path()));
      log.AddLog("entry", "", c.level);
    }
    std::string file = dir.Path() + "frontlogs" + kSep + "20240131app_.log";
    EXPECT_EQ(FileHolds(file, "-->entry"), c.written) << (c.ini ? c.ini : "no ini") << c.level;
  }
}

TEST_F(WriteLogFixture, StampsEntriesWithTheLocalClockByDefault) {
  // The clock hook is left empty, so the stamp comes from the writer's own default.
  WriteLogOptions o;
  o.settingsFolder = Dir.Path();
  TKwWriteLog log("app_", Dir.Path() + "frontlogs", 100, o);
  // Times read just before and just after the call bracket the stamp, which is made inside AddLog
  // and not when the line is written.
  const DateTimeParts before = DecodeDateTime(Now());
  log.AddLog("now", "", 0);
  const DateTimeParts after = DecodeDateTime(Now());
  log.Stop();
  // Across midnight the file's date could be either day, and a stamp of 00:00 would compare as
  // earlier than one of 23:59.
  if (before.Day != after.Day) GTEST_SKIP() << "ran across midnight";
  char date[16], low[16], high[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", after.Year, after.Month, after.Day);
  std::snprintf(low, sizeof low, "%02d:%02d:%02d.%03d", before.Hour, before.Minute, before.Second,
                before.Millisecond);
  std::snprintf(high, sizeof high, "%02d:%02d:%02d.%03d", after.Hour, after.Minute, after.Second,
                after.Millisecond);
  const std::string line = ReadFileBytes(LogRoot() + date + "app_.log");
  // 12 characters of time, 3 of arrow, 3 of text and 2 of line end.
  ASSERT_EQ(line.size(), 20u) << line;
  // The fields are zero-padded to a fixed width, so comparing the strings compares the times.
  EXPECT_GE(line.substr(0, 12), low);
  EXPECT_LE(line.substr(0, 12), high);
}

// Joins path parts with the platform separator.
std::string P(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : std::string(1, kSep)) + p;
  return out;
}

TEST_F(WriteLogFixture, PlacesFilesByRootAndSubDir) {
  struct Case {
    std::string root;    // below the scratch folder
    std::string subDir;  // as given to AddLog
    bool rootIsLogDir;
    std::string file;  // below the scratch folder
  };
  // A root ending in frontlogs, in any case, is itself the log folder: main entries lie directly
  // in it under the writer's name. Under another root they go to FrontLogs/<date>FrontLogs.log. A
  // SubDir names a file inside FrontLogs, not a folder; it is trimmed and cut to 35 characters.
  const Case cases[] = {
      {"frontlogs", "", true, P({"frontlogs", "20240131app_.log"})},
      {P({"host", "FRONTLOGS"}), "", true, P({"host", "FRONTLOGS", "20240131app_.log"})},
      {"frontlogs", " Conn ", true, P({"frontlogs", "FrontLogs", "20240131Conn.log"})},
      {"logs", "", false, P({"logs", "FrontLogs", "20240131FrontLogs.log"})},
      {"logs", "Conn", false, P({"logs", "FrontLogs", "20240131Conn.log"})},
      {"logs", std::string(40, 'x'), false,
       P({"logs", "FrontLogs", "20240131" + std::string(35, 'x') + ".log"})},
  };
  for (const Case& c : cases) {
    ScratchFolder dir("layout");
    {
      TKwWriteLog log("app_", dir.Path() + c.root, 100, Clock.Options(dir.Path()));
      EXPECT_EQ(log.RootIsLogDir(), c.rootIsLogDir) << c.root;
      log.AddLog("entry", c.subDir, 0);
    }
    EXPECT_EQ(ReadFileBytes(dir.Path() + c.file), "09:05:03.007-->entry\r\n") << c.file;
  }
}

TEST_F(WriteLogFixture, CleansNameAndRoot) {
  struct Case {
    std::string name, wantName;
  };
  // Blanks at the ends and both kinds of slash are removed, since the name becomes part of a file
  // name; when nothing is left, WriteLog takes its place.
  const Case cases[] = {{"", "WriteLog"}, {"  ", "WriteLog"}, {" a\\b_ ", "ab_"}, {"a/b", "ab"}};
  for (const Case& c : cases) {
    TKwWriteLog log(c.name, " " + Dir.Path() + "x" + kSep + "y ", 100, Clock.Options(Dir.Path()));
    EXPECT_EQ(log.Name(), c.wantName) << c.name;
    EXPECT_EQ(log.Root(), Dir.Path() + "x" + kSep + "y" + kSep);
  }
  // No entry was logged, so the folder comes from creating the writer and not from a first write.
  EXPECT_TRUE(platform::DirExists(Dir.Path() + "x" + kSep + "y"));

  TKwWriteLog inExeFolder("n", "", 100, Clock.Options(Dir.Path()));
  EXPECT_EQ(inExeFolder.Root(), platform::ExeFolder());
}

// 0.0001 MiB is a limit of 104.8576 bytes; every line below is 50 bytes.
const std::string kText(33, 't');

TEST_F(WriteLogFixture, RotatesToFirstFreeNumberAtCheck) {
  auto log = MakeWriter(0.0001);
  // The number goes between the main file's base name and its extension: 20240131app_.log becomes
  // 20240131app__1.log.
  auto rotated = [&](int n) { return LogRoot() + "20240131app__" + std::to_string(n) + ".log"; };
  // A rotation must neither overwrite this file nor stop at it, but go on to the next free number.
  WriteFileBytes(rotated(2), "from an earlier run\r\n");

  const int names[] = {1, 3, 4};  // _2 is taken
  for (int round = 0; round < 3; ++round) {
    // Three lines make 150 bytes, over the limit of 104.8576. From the second round on, the
    // 24-byte "after" line of the round before stands ahead of them, making 174.
    for (int i = 0; i < 3; ++i) log->AddLog(kText, "", 0);
    // All three must be in the file before the tick moves; otherwise the check could come between
    // them and split the round over two files.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(ReadFileBytes(MainFile()), kText) == 3; }));
    // A check is due only when more than 60000 ms have passed since the last one.
    Clock.Tick += 60001;
    const std::string after = "after " + std::to_string(round);
    // This entry brings about the check. The full file is moved aside before the entry is written,
    // so the entry opens the new main file.
    log->AddLog(after, "", 0);
    // Reading the main file while it is renamed would make the rename fail on Windows.
    ASSERT_TRUE(WaitUntil([&] { return platform::FileExists(rotated(names[round])); }));
    ASSERT_TRUE(WaitUntil([&] { return FileHolds(MainFile(), after); }));
    EXPECT_EQ(ReadFileBytes(MainFile()), "09:05:03.007-->" + after + "\r\n");
  }
  log->Stop();
  EXPECT_EQ(ReadFileBytes(rotated(1)), std::string("09:05:03.007-->") + kText + "\r\n" +
                                           "09:05:03.007-->" + kText + "\r\n" + "09:05:03.007-->" +
                                           kText + "\r\n");
  EXPECT_EQ(ReadFileBytes(rotated(2)), "from an earlier run\r\n");
  // rfind with position 0 looks only at the start, so this asks whether the file begins with the
  // line left by the round before.
  EXPECT_EQ(ReadFileBytes(rotated(3)).rfind("09:05:03.007-->after 0\r\n", 0), 0u);
  EXPECT_EQ(CountOf(ReadFileBytes(rotated(3)), kText), 3u);
  EXPECT_EQ(ReadFileBytes(rotated(4)).rfind("09:05:03.007-->after 1\r\n", 0), 0u);
  // The last main file holds just "after 2", and stopping does not rotate it.
  EXPECT_FALSE(platform::FileExists(rotated(5)));
}

TEST_F(WriteLogFixture, RotatesOnlyAFileOverTheLimitAfterTheCheckInterval) {
  auto log = MakeWriter(0.0001);
  const std::string rotated = LogRoot() + "20240131app__1.log";
  // The second file shows that sizes are counted per file: 200 bytes together would pass the
  // limit, 100 alone do not.
  const std::string other = LogRoot() + "FrontLogs" + kSep + "20240131Other.log";
  // 100 bytes each: neither file is over the limit, both together are.
  const std::string text(83, 't');
  log->AddLog(text, "", 0);
  log->AddLog(text, "Other", 0);
  ASSERT_TRUE(WaitUntil([&] { return FileHolds(MainFile(), text) && FileHolds(other, text); }));
  Clock.Tick += 60001;
  // The check made for this entry sees 100 bytes and leaves the file alone; the 18-byte line then
  // brings it to 118.
  log->AddLog("a", "", 0);
  log->AddLog("b", "Other", 0);
  // Entries of one thread keep their order, so once "b" is on disk "a" has been handled too, and
  // both checks were made at the present tick.
  ASSERT_TRUE(WaitUntil([&] { return FileHolds(other, "-->b"); }));
  // Over the limit now, but the next check is a minute away.
  Clock.Tick += 60000;
  // Exactly 60000 ms after the last check is not yet enough for another, so this line joins a file
  // that is already over the limit.
  log->AddLog("c", "", 0);
  log->Stop();
  EXPECT_FALSE(platform::FileExists(rotated));
  EXPECT_EQ(CountOf(ReadFileBytes(MainFile()), "\r\n"), 3u);
}

TEST_F(WriteLogFixture, RecreatesDeletedFileAtNextCheck) {
  auto log = MakeWriter();
  log->AddLog("before", "", 0);
  ASSERT_TRUE(WaitUntil([&] { return FileHolds(MainFile(), "before"); }));
  std::error_code ec;
  // Where an open file can be removed, the writer's handle stays usable but leads to a file that
  // no longer has a name. Only the check at the next interval can notice that.
  if (!std::filesystem::remove(MainFile(), ec)) GTEST_SKIP() << "open files cannot be deleted here";
  Clock.Tick += 60001;
  log->AddLog("after", "", 0);
  log->Stop();
  // "before" went with the removed file and is not written again.
  EXPECT_EQ(ReadFileBytes(MainFile()), "09:05:03.007-->after\r\n");
}

TEST_F(WriteLogFixture, NewDayGoesToNewFileWithEntryTime) {
  auto log = MakeWriter();
  log->AddLog("first day", "", 0);
  // The first entry must be on disk before the clock moves, or it could be written under the new
  // date.
  ASSERT_TRUE(WaitUntil([&] { return FileHolds(MainFile(), "first day"); }));
  Clock.Time = EncodeDateTime(2024, 2, 1, 0, 0, 0, 500);
  // The file is chosen by the day on which the writer writes, the stamp by the entry's own time.
  // So 23:59:59.900 of 31 January stands in the file of 1 February, and queue order is kept.
  log->AddLog("late", "", 0, EncodeDateTime(2024, 1, 31, 23, 59, 59, 900));
  log->AddLog("second day", "", 0);
  log->Stop();
  EXPECT_EQ(ReadFileBytes(MainFile()), "09:05:03.007-->first day\r\n");
  EXPECT_EQ(ReadFileBytes(MainFile("20240201")),
            "23:59:59.900-->late\r\n"
            "00:00:00.500-->second day\r\n");
}

TEST_F(WriteLogFixture, WritesEverythingQueuedBeforeStopAndDropsLaterEntries) {
  for (bool byDestructor : {false, true}) {
    ScratchFolder dir("stop");
    const std::string file = dir.Path() + "frontlogs" + kSep + "20240131app_.log";
    {
      TKwWriteLog log("app_", dir.Path() + "frontlogs", 100, Clock.Options(dir.Path()));
      // 20000 entries stay well below the queue's limit, so none may be missing, whichever way the
      // writer ends.
      for (int i = 0; i < 20000; ++i) log.AddLog("n" + std::to_string(i), "", 0);
      if (!byDestructor) {
        log.Stop();
        log.AddLog("too late", "", 0);
        // Stopping again must do nothing, and so must the destructor that follows.
        log.Stop();
      }
    }
    std::string all = ReadFileBytes(file);
    EXPECT_EQ(CountOf(all, "\r\n"), 20000u);
    EXPECT_NE(all.find("-->n19999\r\n"), std::string::npos);
    // With the line end included in the search, n9 cannot match n90 or n900.
    EXPECT_LT(all.find("-->n9\r\n"), all.find("-->n10\r\n"));
    EXPECT_EQ(all.find("too late"), std::string::npos);
  }
}

// Counts the writer's attempts to open each path; fails the path it is told to.
class CountingOpener {
 public:
  // An empty path makes the opener fail nothing and only count.
  explicit CountingOpener(std::string failPath = "") : failPath_(std::move(failPath)) {}

  // The hook runs on the writer's thread and uses this object, which therefore has to be declared
  // before the writer and outlive it.
  std::function<std::FILE*(const std::string&)> Hook() {
    return [this](const std::string& path) -> std::FILE* {
      platform::MutexLock g(&lock_);
      // Counted before the outcome is known, so failed attempts are included.
      ++tries_[path];
      if (!failPath_.empty() && path == failPath_) return nullptr;
      return platform::OpenAppendShared(path);
    };
  }
  int TriesOf(const std::string& path) {
    platform::MutexLock g(&lock_);
    // find, unlike operator[], adds no entry for a path that was never tried.
    auto it = tries_.find(path);
    return it == tries_.end() ? 0 : it->second;
  }

 private:
  const std::string failPath_;
  platform::Mutex lock_;
  std::map<std::string, int> tries_ GUARDED_BY(lock_);
};

TEST_F(WriteLogFixture, DropsEntryAfterTwentyTriesAndLogsWhy) {
  CountingOpener opener(MainFile());
  WriteLogOptions o = Clock.Options(Dir.Path());
  o.openFile = opener.Hook();
  TKwWriteLog log("app_", Dir.Path() + "frontlogs", 100, o);
  log.AddLog("lost", "", 0);
  // The report of the failure is itself a log entry with the sub-folder WriteLogError, so it lands
  // in a file of its own that can still be opened.
  const std::string errors = LogRoot() + "FrontLogs" + kSep + "20240131WriteLogError.log";
  ASSERT_TRUE(WaitUntil([&] { return FileHolds(errors, "\r\n"); }));
  log.Stop();
  // Read after Stop, so a twenty-first attempt made while stopping would show as well.
  EXPECT_EQ(opener.TriesOf(MainFile()), 20);
  std::string line = ReadFileBytes(errors);
  EXPECT_EQ(line.rfind("09:05:03.007-->WriteLog失败(" + LogRoot() + ")app_:", 0), 0u) << line;
  EXPECT_NE(line.find(MainFile()), std::string::npos) << line;
  EXPECT_EQ(CountOf(line, "\r\n"), 1u);
}

TEST_F(WriteLogFixture, UnwritableRootKeepsCyclingAndStopStillReturns) {
  // A folder below a regular file can never be created, whoever runs the test.
  WriteFileBytes(Dir.Path() + "afile", "x");
  const std::string root = Dir.Path() + "afile" + kSep + "logs";
  // No path is told to fail: the real open fails because its folder cannot exist.
  CountingOpener opener;
  WriteLogOptions o = Clock.Options(Dir.Path());
  o.openFile = opener.Hook();
  TKwWriteLog log("app_", root, 100, o);
  for (int i = 0; i < 5; ++i) log.AddLog("e" + std::to_string(i), "", 0);
  const std::string main = root + kSep + "FrontLogs" + kSep + "20240131FrontLogs.log";
  const std::string errors = root + kSep + "FrontLogs" + kSep + "20240131WriteLogError.log";
  // Each of the five is given up after its twenty tries, and the failures go to the error file.
  ASSERT_TRUE(
      WaitUntil([&] { return opener.TriesOf(main) >= 5 * 20 && opener.TriesOf(errors) >= 1; }));
  // The wait above ends at 100 or more attempts; equality shows that an entry is not tried again
  // once given up.
  EXPECT_EQ(opener.TriesOf(main), 5 * 20);

  auto start = std::chrono::steady_clock::now();
  log.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Stopping must not bring the dropped entries back for another try.
  EXPECT_EQ(opener.TriesOf(main), 5 * 20);
}

// What the writer tells the operator outside the log.
class OperatorChannel {
 public:
  std::function<void(const std::string&)> Hook() {
    return [this](const std::string& line) {
      platform::MutexLock g(&lock_);
      lines_.push_back(line);
    };
  }
  // Returns a copy made under the lock, so the caller can look through it while the writer goes on
  // reporting.
  std::vector<std::string> Seen() {
    platform::MutexLock g(&lock_);
    return lines_;
  }

 private:
  platform::Mutex lock_;
  std::vector<std::string> lines_ GUARDED_BY(lock_);
};

enum class Outage { kFileForFolder, kWritesRefused, kDiskFull };

struct OutageCase {
  const char* name;
  Outage kind;
};

TEST_F(WriteLogFixture, TellsTheOperatorOnceAndLogsTheEntriesLostAfterRecovery) {
  const OutageCase cases[] = {
      {"a file where the folder should be", Outage::kFileForFolder},
      {"writes refused", Outage::kWritesRefused},  // opens, every write fails at once
      {"disk full", Outage::kDiskFull},            // buffered writes fail when flushed
  };
  for (const OutageCase& c : cases) {
    std::error_code ec;
    // The full-disk case needs a device that accepts opens and refuses the data; platforms without
    // it skip the case.
    if (c.kind == Outage::kDiskFull && !std::filesystem::exists("/dev/full", ec)) continue;
    ScratchFolder dir("outage");
    const std::string root = dir.Path() + "frontlogs";
    const std::string main = root + kSep + "20240131app_.log";
    // A regular file holds the root's name, so the folder cannot be created until the file is
    // removed below.
    if (c.kind == Outage::kFileForFolder) WriteFileBytes(root, "x");
    std::atomic<bool> broken{true};
    OperatorChannel op;
    WriteLogOptions o = Clock.Options(dir.Path());
    o.report = op.Hook();
    // Captures broken and c by reference; both outlive the writer, which is declared after them in
    // the loop.
    o.openFile = [&](const std::string& path) -> std::FILE* {
      if (broken && c.kind == Outage::kWritesRefused) {
        // Creates the file first, because the read-only open on the next line fails for a missing
        // one. The stream it returns is valid, yet refuses each write.
        if (std::FILE* f = platform::OpenAppendShared(path)) std::fclose(f);
        return std::fopen(path.c_str(), "rb");
      }
      if (broken && c.kind == Outage::kDiskFull) return std::fopen("/dev/full", "ab");
      return platform::OpenAppendShared(path);
    };
    TKwWriteLog log("app_", root, 100, o);
    for (int i = 0; i < 3; ++i) log.AddLog("lost " + std::to_string(i), "", 0);
    // The outage must last until all three are given up; ended earlier, some would still be
    // written and the count would be lower.
    ASSERT_TRUE(WaitUntil([&] { return log.Lost() == 3; })) << c.name;
    if (c.kind == Outage::kFileForFolder) std::filesystem::remove(root, ec);
    broken = false;
    log.AddLog("after", "", 0);
    // Waiting for the recovery line before the next entry fixes the order compared below: first
    // the entry that got through, then the count of losses, then "later".
    ASSERT_TRUE(WaitUntil([&] { return FileHolds(main, "WriteLog"); })) << c.name;
    log.AddLog("later", "", 0);
    log.Stop();

    EXPECT_EQ(ReadFileBytes(main),
              "09:05:03.007-->after\r\n"
              "09:05:03.007-->WriteLog恢复(" +
                  root + kSep +
                  ")app_:写日志失败期间丢失3条日志\r\n"
                  "09:05:03.007-->later\r\n")
        << c.name;
    // Writing the loss into the log sets the count back to zero.
    EXPECT_EQ(log.Lost(), 0u) << c.name;
    const std::vector<std::string> told = op.Seen();
    // Three entries were lost in one outage, but the operator hears of it once.
    ASSERT_EQ(told.size(), 1u) << c.name;
    EXPECT_EQ(told[0].rfind("WriteLog失败(" + root + kSep + ")app_:", 0), 0u) << told[0];
    EXPECT_NE(told[0].find(main), std::string::npos) << told[0];
  }
}

TEST_F(WriteLogFixture, ALaterOutageIsToldAgainAtMostOnceAMinute) {
  std::atomic<bool> broken{false};
  OperatorChannel op;
  WriteLogOptions o = Clock.Options(Dir.Path());
  o.report = op.Hook();
  o.openFile = [&](const std::string& path) -> std::FILE* {
    return broken ? nullptr : platform::OpenAppendShared(path);
  };
  TKwWriteLog log("app_", Dir.Path() + "frontlogs", 100, o);
  // The first outage is told. The second begins at the same tick and stays silent, the third comes
  // more than a minute later and is told again, so want runs 1, 1, 2.
  const uint32_t tellsAfter[] = {0, 0, 60001};  // ticks since the previous outage began
  size_t want = 0;
  for (int round = 0; round < 3; ++round) {
    Clock.Tick += tellsAfter[round];
    // An already open file would keep taking lines whatever broken says; the new date forces an
    // open, which is where this hook can fail.
    Clock.Time = EncodeDateTime(2024, 2, 1 + round, 9, 5, 3, 7);  // a new file to open
    if (round != 1) ++want;
    broken = true;
    log.AddLog("lost", "", 0);
    ASSERT_TRUE(WaitUntil([&] { return log.Lost() == 1; })) << round;
    broken = false;
    log.AddLog("back " + std::to_string(round), "", 0);
    ASSERT_TRUE(WaitUntil([&] { return log.Lost() == 0; })) << round;
    // The count goes back to 0 as the recovery line is queued; it is written a round later, and
    // on a busy machine only after this test has moved to the next day and broken the files.
    const std::string day = FormatDateTime("yyyymmdd", Clock.Time);
    ASSERT_TRUE(WaitUntil([&] { return FileHolds(MainFile(day), "WriteLog恢复"); })) << round;
    EXPECT_EQ(op.Seen().size(), want) << round;
  }
  log.Stop();
  // The last digit of the day gives the round: '1' - '1' is 0 for 20240201. The second day has its
  // recovery line too, although its outage was not told to the operator.
  for (const char* day : {"20240201", "20240202", "20240203"})
    EXPECT_EQ(ReadFileBytes(MainFile(day)), "09:05:03.007-->back " + std::to_string(day[7] - '1') +
                                                "\r\n09:05:03.007-->WriteLog恢复(" + LogRoot() +
                                                ")app_:写日志失败期间丢失1条日志\r\n")
        << day;
}

TEST_F(WriteLogFixture, DropsEntriesOverQueueLimit) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  WriteLogOptions o = Clock.Options(Dir.Path());
  // Blocks the writer's thread in its first open, so nothing leaves the queue while it is being
  // filled.
  o.openFile = [&](const std::string& path) {
    std::unique_lock<std::mutex> lk(m);
    // The predicate covers spurious wake-ups and lets opens after the release pass without
    // waiting.
    cv.wait(lk, [&] { return release; });
    return platform::OpenAppendShared(path);
  };
  TKwWriteLog log("app_", Dir.Path() + "frontlogs", 100, o);
  log.AddLog("first", "", 0);
  ASSERT_TRUE(WaitUntil([&] { return log.Queued() == 0; }));  // the thread holds it
  for (int i = 0; i < 100010; ++i) log.AddLog("x", "", 0);
  // An entry is refused only when the count is already above the limit, so one more than 100000
  // gets in and the last 9 of the 100010 are dropped. The figure is exact because one thread, and
  // so one lane, queued them all.
  EXPECT_EQ(log.Queued(), 100001u);
  {
    std::lock_guard<std::mutex> g(m);
    release = true;
  }
  cv.notify_all();
  log.Stop();
  // The 100001 queued entries and the one the thread was holding.
  EXPECT_EQ(CountOf(ReadFileBytes(MainFile()), "\r\n"), 100002u);
}

TEST_F(WriteLogFixture, StopReturnsWhileTheThreadHangsInAWrite) {
  // Never released: the thread stays blocked until the process ends, and so does the
  // writer's state that it uses.
  static std::mutex* hang = [] {
    auto* m = new std::mutex;  // never destroyed: a locked mutex must not be
    m->lock();
    return m;
  }();
  // The real clock: the fixture's goes away while the thread still holds on to it.
  WriteLogOptions o;
  o.settingsFolder = Dir.Path();
  // Captures nothing and uses only the static mutex, because the blocked call outlasts the test
  // body.
  o.openFile = [](const std::string&) -> std::FILE* {
    std::lock_guard<std::mutex> g(*hang);
    return nullptr;
  };
  auto log = std::make_unique<TKwWriteLog>("app_", Dir.Path() + "frontlogs", 100, o);
  log->AddLog("stuck", "", 0);
  // An empty queue means the thread has taken the entry and is on its way into the blocked open.
  ASSERT_TRUE(WaitUntil([&] { return log->Queued() == 0; }));
  auto start = std::chrono::steady_clock::now();
  // The destructor runs Stop, which has to give up on the thread after a bounded wait and leave
  // the state it uses alive.
  log.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(WriteLogFixture, KeepsEachThreadsOrderUnderConcurrentCallers) {
  auto log = MakeWriter();
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Odd numbers go to the main file and even ones to the Side file, so each thread feeds two
      // files at once.
      for (int i = 0; i < kEach; ++i)
        log->AddLog("t" + std::to_string(t) + "-" + std::to_string(i), i % 2 ? "" : "Side", 0);
    });
  // Joined before Stop, as entries added after it would be dropped.
  for (auto& th : threads) th.join();
  log->Stop();
  std::string all = ReadFileBytes(MainFile()) +
                    ReadFileBytes(LogRoot() + "FrontLogs" + kSep + "20240131Side.log");
  // 8 * 2000 = 16000 lines over both files, few enough that the queue's limit drops none.
  EXPECT_EQ(CountOf(all, "\r\n"), static_cast<size_t>(kThreads * kEach));
  std::string main = ReadFileBytes(MainFile());
  for (int t = 0; t < kThreads; ++t) {
    std::string tag = "-->t" + std::to_string(t) + "-";
    // Only the order within one thread is promised; lines of different threads may mix. The line
    // end keeps number 1 from matching 1999.
    EXPECT_LT(main.find(tag + "1\r\n"), main.find(tag + "3\r\n"));
    EXPECT_LT(main.find(tag + "3\r\n"), main.find(tag + "1999\r\n"));
  }
}

}  // namespace
}  // namespace zelk
