/*
 * Feeds argument lists to ParseLogOptions and checks both of its results: the returned message,
 * which is empty on success, and the LogOptions it fills. The first test runs a table of command
 * lines against their exact messages. The second reads the parsed filter values back, in the units
 * the filter compares: a date as one number, milliseconds within the day, and GBK bytes.
 */
#include "tools/log_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/log_time.h"

namespace zelk::log_tool {
namespace {

// The messages are compared whole, so rewording one in the parser means changing it here too.
// Options are covered in both spellings, --poll=100 and --idle-exit 0.
TEST(LogOptionsTest, SaysWhatIsWrongWithACommandLine) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // "" when fine
  } cases[] = {
      {{}, ""},
      {{"--follow", "--poll=100", "--idle-exit", "0", "frontlogs"}, ""},
      {{"-f", "a", "b"}, "--follow follows one file or folder"},
      {{"--summary", "--follow"}, "--summary reads the log as it is; it cannot --follow"},
      {{"--idle-exit", "5"}, "--idle-exit goes with --follow"},
      {{"--poll", "0"}, "--poll: milliseconds from 1 to 3600000"},
      {{"--from", "9:30"}, "--from: [YYYY-MM-DD ]hh:mm[:ss[.zzz]] or YYYY-MM-DD, not \"9:30\""},
      {{"--to", "2024-02-30"},
       "--to: [YYYY-MM-DD ]hh:mm[:ss[.zzz]] or YYYY-MM-DD, not \"2024-02-30\""},
      {{"--function", "403,x"},
       "--function: front function numbers separated by commas, not \"403,x\""},
      {{"--function", "403,"},
       "--function: front function numbers separated by commas, not \"403,\""},
      {{"--account", ""}, "--account needs a non-empty value"},
      {{"--text", u8"\U0001F600"}, "--text: the text has characters that GBK lacks"},
      {{"--max-line", "10"}, "--max-line: bytes from 256 to 1073741824"},
      {{"--summary=yes"}, "--summary takes no value"},
      {{"--name"}, "--name needs a value"},
      {{"--colour"}, "unknown option --colour"},
      {{"--", "--odd-folder-name"}, ""},
  };
  for (const Case& c : cases) {
    // Fresh options for each case keep one command line from influencing the next.
    LogOptions o;
    std::string shown;
    // The arguments joined with blanks name the failing case in the test output.
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(ParseLogOptions(c.args, o), c.error) << shown;
  }
}

TEST(LogOptionsTest, ReadsRangesFunctionsAndTextsForTheGbkLog) {
  LogOptions o;
  ASSERT_EQ(ParseLogOptions({"--from", "2024-01-31 09:30", "--to", "10:00:05", "--function",
                             "403,302", "--account", "100001", "--text", u8"资金不足", "logs"},
                            o),
            "");
  // 2024-01-31 is held as 2024 * 10000 + 1 * 100 + 31.
  EXPECT_EQ(o.filter.from.date, 20240131);
  EXPECT_EQ(o.filter.from.ms, (9 * 60 + 30) * 60000);
  // A time given without a day leaves the date at 0.
  EXPECT_EQ(o.filter.to.date, 0);
  // 10:00:05 ends at 10:00:05.999, which is 36005999 ms.
  EXPECT_EQ(o.filter.to.ms, (10 * 3600 + 6) * 1000 - 1);  // the whole second it names
  EXPECT_EQ(o.filter.functions, (std::set<int32_t>{302, 403}));
  EXPECT_EQ(o.filter.account, "100001");
  EXPECT_EQ(o.filter.text, "资金不足");  // GBK, as the log holds it
  EXPECT_EQ(o.paths, (std::vector<std::string>{"logs"}));

  ASSERT_EQ(ParseLogOptions({"--to", "2024-01-31"}, o), "");
  // A bare day as the upper end reaches to its last millisecond.
  EXPECT_EQ(o.filter.to.ms, kDayMs - 1);
}

}  // namespace
}  // namespace zelk::log_tool
