/*
 * Checks how log file names are taken apart, how the files of a log are ordered, and how a log is
 * chosen when the caller names none. The name cases need no files; the other tests fill scratch
 * folders with empty ones, since only the names matter.
 */
#include "tools/log_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "testing/files.h"

namespace zelk::log_tool {
namespace {

// In "i_zelk_asyn__1" the first of the two underscores belongs to the log's name and the second
// starts the part number. The extension may be in capitals; a wrong month, a letter in the date or
// a missing name makes the file no log.
TEST(LogFilesTest, ReadsDateNameAndRotatedPartFromFileNames) {
  struct Case {
    const char* file;
    bool ok;
    int32_t date;
    const char* name;
    int part;
  } cases[] = {
      {"20240131i_zelk_asyn_.log", true, 20240131, "i_zelk_asyn_", 0},
      {"20240131i_zelk_asyn__1.log", true, 20240131, "i_zelk_asyn_", 1},
      {"20240131i_zelk_asyn__12.log", true, 20240131, "i_zelk_asyn_", 12},
      {"20240131i_zelk_asynlib_.log", true, 20240131, "i_zelk_asynlib_", 0},
      {"20240131WriteLogError.log", true, 20240131, "WriteLogError", 0},
      {"20240131WriteLog_3.log", true, 20240131, "WriteLog", 3},
      {"20240229FrontLogs.LOG", true, 20240229, "FrontLogs", 0},
      {"20241331i_zelk_asyn_.log", false, 0, "", 0},  // month 13
      {"2024013xi_zelk_asyn_.log", false, 0, "", 0},
      {"20240131.log", false, 0, "", 0},  // no name
      {"20240131i_zelk_asyn_.txt", false, 0, "", 0},
      {"i_zelk_asyn_.log", false, 0, "", 0},
  };
  for (const Case& c : cases) {
    LogFileName id;
    EXPECT_EQ(ParseLogFileName(c.file, id), c.ok) << c.file;
    if (!c.ok) continue;
    EXPECT_EQ(id.date, c.date) << c.file;
    EXPECT_EQ(id.name, c.name) << c.file;
    EXPECT_EQ(id.part, c.part) << c.file;
  }
}

TEST(LogFilesTest, OrdersALogsFilesAsWrittenAcrossDaysAndRotations) {
  testkit::ScratchFolder dir("log_files_order");
  // Written out of order, with a file that is no log. Part 10 must follow part 2, which sorting
  // the names as text would get wrong, and the file without a part closes its day.
  for (const char* f : {"20240201app_.log", "20240131app__2.log", "20240131app_.log",
                        "20240131app__10.log", "20240131app__1.log", "notes.txt"})
    dir.Write(f, "");
  std::string name;
  std::vector<LogFile> files;
  ASSERT_EQ(FindLogFiles(dir.Path(), name, files), "");
  // The empty name passed in comes back as the log that was picked.
  EXPECT_EQ(name, "app_");
  std::vector<std::string> order;
  for (const LogFile& f : files) order.push_back(platform::FileNameOf(f.path));
  EXPECT_EQ(order, (std::vector<std::string>{"20240131app__1.log", "20240131app__2.log",
                                             "20240131app__10.log", "20240131app_.log",
                                             "20240201app_.log"}));
}

// The folder grows step by step, and each added file makes a different rule of the choice decide.
TEST(LogFilesTest, PicksTheFoldersLogOrSaysWhichToChoose) {
  testkit::ScratchFolder dir("log_files_pick");
  std::string name;
  std::vector<LogFile> files;
  EXPECT_NE(FindLogFiles(dir.Path(), name, files).find("no log files"), std::string::npos);

  dir.Write("20240131i_zelk_asyn_.log", "");
  dir.Write("20240131WriteLog.log", "");
  // The name is still empty here, because the failed search before did not set it.
  EXPECT_EQ(FindLogFiles(dir.Path(), name, files), "");
  EXPECT_EQ(name, "i_zelk_asyn_");  // the library's log, whose name ends in "_"

  dir.Write("20240131i_zelk_asyn_trace_.log", "");  // zelk-host --trace's, beside it
  // The last call stored its choice in name; without clearing it, the next call would look that
  // log up instead of choosing.
  name.clear();
  EXPECT_EQ(FindLogFiles(dir.Path(), name, files), "");
  EXPECT_EQ(name, "i_zelk_asyn_");

  // Now two logs end in "_" even without the trace log, so no rule leaves a single one and the
  // caller is asked to choose.
  dir.Write("20240131other_.log", "");
  name.clear();
  const std::string why = FindLogFiles(dir.Path(), name, files);
  EXPECT_NE(why.find("several logs"), std::string::npos) << why;
  EXPECT_NE(why.find("--name"), std::string::npos) << why;

  // A given name skips the choice, so a log without the final "_" can be reached even in this
  // folder.
  name = "WriteLog";
  EXPECT_EQ(FindLogFiles(dir.Path(), name, files), "");
  ASSERT_EQ(files.size(), 1u);
  name = "absent_";
  EXPECT_NE(FindLogFiles(dir.Path(), name, files), "");
}

}  // namespace
}  // namespace zelk::log_tool
