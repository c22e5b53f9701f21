/*
 * Runs LogFileReader and ReadLogFiles on real files in scratch folders and compares what a
 * CollectingSink received. Several tests change the file between two Read calls, or during one, to
 * act as the library that is still writing. They check the lines passed on, the returned status
 * and the problem texts together, because a line that is left out should leave a trace in one of
 * them.
 */
#include "tools/log_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "testing/files.h"
#include "tools/log_test_util.h"

namespace zelk::log_tool {
namespace {

using test::CollectingSink;
using test::LogText;

void Append(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next Read.
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// Covers the offset staying at the beginning of an unfinished line: the second half arrives in two
// steps, and the line is still passed on once and complete.
TEST(LogReaderTest, APartlyWrittenLastLineIsPassedOnOnceWhole) {
  testkit::ScratchFolder dir("reader_partial");
  const std::string path =
      dir.Write("20240131app_.log", LogText({"09:00:00.001-->a"}) + "09:00:00.002-->b, half");
  LogFileReader reader(MakeSource(path), 65536);
  CollectingSink sink;
  EXPECT_EQ(reader.Read(false, sink), LogFileReader::Status::kRead);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"09:00:00.001-->a"}));
  EXPECT_TRUE(reader.HasPartialLine());

  Append(path, " and the rest\r");  // the CR of CR LF alone is not the end yet
  reader.Read(false, sink);
  // The count stays at 1 because a line ends at its LF.
  EXPECT_EQ(sink.lines.size(), 1u);
  Append(path, "\n09:00:00.003-->c\r\n");
  reader.Read(false, sink);
  EXPECT_EQ(sink.lines,
            (std::vector<std::string>{"09:00:00.001-->a", "09:00:00.002-->b, half and the rest",
                                      "09:00:00.003-->c"}));
  // The last append ended with a line end, so nothing is left waiting.
  EXPECT_FALSE(reader.HasPartialLine());
  reader.Read(false, sink);
  EXPECT_EQ(sink.lines.size(), 3u);  // nothing twice
  EXPECT_TRUE(sink.problems.empty());
}

// Passing final as true makes "end" a line although no line end follows it. The file mixes a bare
// LF with CR LF, and neither shows up in the lines.
TEST(LogReaderTest, AFinishedFileEndsWithItsLastLineWholeOrNot) {
  testkit::ScratchFolder dir("reader_final");
  const std::string path =
      dir.Write("20240131app__1.log", "09:00:00.001-->a\n09:00:00.002-->b\r\ncontinued\r\nend");
  LogFileReader reader(MakeSource(path), 65536);
  CollectingSink sink;
  reader.Read(true, sink);
  EXPECT_EQ(sink.lines,
            (std::vector<std::string>{"09:00:00.001-->a", "09:00:00.002-->b", "continued", "end"}));
}

TEST(LogReaderTest, RefusesAFileThatIsNoLog) {
  testkit::ScratchFolder dir("reader_garbage");
  std::string garbage;
  // The bytes step through all 256 values. The first is 0 and the first LF comes at index 150, so
  // the first line has no time stamp.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  const std::string path = dir.Write("garbage.bin", garbage);
  LogFileReader reader(MakeSource(path), 65536);
  CollectingSink sink;
  EXPECT_EQ(reader.Read(true, sink), LogFileReader::Status::kNotLog);
  EXPECT_TRUE(sink.lines.empty());
  ASSERT_EQ(sink.problems.size(), 1u);
  EXPECT_NE(sink.problems[0].find("not a log"), std::string::npos);
  // The refusal is remembered: the second Read gives the same status without reporting the problem
  // again.
  EXPECT_EQ(reader.Read(true, sink), LogFileReader::Status::kNotLog);
  EXPECT_EQ(sink.problems.size(), 1u);
}

// Covers both ways of cutting a line: one whose end has been found, and one that passes the limit
// before its end is there.
TEST(LogReaderTest, CutsOverlongLinesWithAProblemAndGoesOn) {
  testkit::ScratchFolder dir("reader_long");
  const std::string big(100 * 1024, 'x');
  const std::string path =
      dir.Write("20240131app_.log", LogText({"09:00:00.001-->" + big, "09:00:00.002-->after"}) +
                                        "09:00:00.003-->" + big);
  LogFileReader reader(MakeSource(path), 65536);
  CollectingSink sink;
  reader.Read(false, sink);
  // The unfinished last line is cut as soon as it is too long; its rest is skipped.
  ASSERT_EQ(sink.lines.size(), 3u);
  EXPECT_EQ(sink.lines[0].size(), 65536u);
  EXPECT_EQ(sink.lines[1], "09:00:00.002-->after");
  EXPECT_EQ(sink.lines[2].size(), 65536u);
  ASSERT_EQ(sink.problems.size(), 2u);
  // The line is 15 bytes of stamp and arrow plus 102400 of text. The first chunk of 65536 bytes
  // just reaches the limit without passing it; the second brings the line end, so the message can
  // give the full length.
  EXPECT_NE(sink.problems[0].find(":1: line of 102415 bytes cut to 65536"), std::string::npos)
      << sink.problems[0];
  // The skipping state has to last from one Read to the next: "rest of it" belongs to the cut line
  // and must not appear as a line.
  Append(path, "rest of it\r\n09:00:00.004-->next\r\n");
  reader.Read(false, sink);
  EXPECT_EQ(sink.lines.back(), "09:00:00.004-->next");
  EXPECT_EQ(sink.lines.size(), 4u);
}

// The line of 512 zero bytes is dropped, while the one with 8 zero bytes before an entry gives
// that entry. Both are reported, under their own numbers 2 and 3.
TEST(LogReaderTest, ReportsZeroBytesAndReadsTheEntryAfterThem) {
  testkit::ScratchFolder dir("reader_zero");
  const std::string path =
      dir.Write("20240131app_.log", LogText({"09:00:00.001-->a", std::string(512, '\0'),
                                             std::string(8, '\0') + "09:00:00.002-->b"}));
  LogFileReader reader(MakeSource(path), 65536);
  CollectingSink sink;
  reader.Read(false, sink);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"09:00:00.001-->a", "09:00:00.002-->b"}));
  ASSERT_EQ(sink.problems.size(), 2u);
  EXPECT_NE(sink.problems[0].find(":2: damaged line (zero bytes), left out"), std::string::npos);
  EXPECT_NE(sink.problems[1].find(":3: damaged line (zero bytes), read from the entry after"),
            std::string::npos);
}

// A replaced file gives no lines, so the sink keeps just the one from the first file.
TEST(LogReaderTest, NoticesAFileBegunAnew) {
  testkit::ScratchFolder dir("reader_replaced");
  const std::string path = dir.Write("x.log", LogText({"09:00:00.001-->first file, long line"}));
  LogFileReader reader(MakeSource(path), 65536);
  CollectingSink sink;
  reader.Read(false, sink);
  // Shorter than what was read, and then as long but beginning otherwise.
  dir.Write("x.log", LogText({"09:00:01.000-->b"}));
  EXPECT_EQ(reader.Read(false, sink), LogFileReader::Status::kReplaced);
  // This file is longer than the offset reached, so only the comparison of the first bytes can
  // tell it apart: 09:00:01 against 09:00:00.
  dir.Write("x.log", LogText({"09:00:01.000-->second file, longer line than the first"}));
  EXPECT_EQ(reader.Read(false, sink), LogFileReader::Status::kReplaced);
  EXPECT_EQ(sink.lines.size(), 1u);
}

TEST(LogReaderTest, ReadsTheFileBeingWrittenAsItWasWhenTheWriterRotatesItMeanwhile) {
  testkit::ScratchFolder dir("reader_rotating");
  const std::string part = dir.Write("20240131app__1.log", LogText({"09:00:00.001-->part"}));
  const std::string main = dir.Write("20240131app_.log", LogText({"09:00:00.002-->main"}));
  // While the older part is read, the writer renames the main file aside and begins anew.
  struct RotatingSink : CollectingSink {
    std::function<void()> rotate;
    void Line(const LogLine& line) override {
      CollectingSink::Line(line);
      // The exchange empties rotate before calling it, so the renaming happens once, on the first
      // line that arrives.
      if (rotate) std::exchange(rotate, nullptr)();
    }
  } sink;
  sink.rotate = [&] {
    ASSERT_TRUE(platform::RenameFile(main, dir.Path() + "20240131app__2.log"));
    dir.Write("20240131app_.log", LogText({"09:00:00.003-->after"}));
  };
  // The main file is opened before the part is read, and that handle follows the renamed file.
  // Opened any later, the path would lead to the new file and give "after" in place of "main".
  EXPECT_TRUE(ReadLogFiles({{MakeSource(part), false}, {MakeSource(main), true}}, 65536, sink));
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"09:00:00.001-->part", "09:00:00.002-->main"}));
}

TEST(LogReaderTest, SaysWhyAFileCannotBeRead) {
  testkit::ScratchFolder dir("reader_missing");
  CollectingSink sink;
  // The early opening of a live file fails silently; the problem comes from the Read that follows,
  // and once only.
  EXPECT_FALSE(ReadLogFiles({{MakeSource(dir.Path() + "none.log"), true}}, 65536, sink));
  ASSERT_EQ(sink.problems.size(), 1u);
  EXPECT_NE(sink.problems[0].find("no such file"), std::string::npos);
}

}  // namespace
}  // namespace zelk::log_tool
