/*
 * Checks the table layout and the pack reader against exact expected texts. The layout tests build
 * AnswerTable values by hand, so they don't depend on the unpacker; the pack tests feed literal
 * bytes to ReadAnswerTables.
 */
#include "tools/answer_table.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace zelk::host_tool {
namespace {

// The second column is four wide because each of its two characters takes two terminal columns.
// The last row ends after "x", since padding before an empty last cell is trimmed.
TEST(AnswerTable, AlignsColumnsCountingWideCharactersTwice) {
  AnswerTable t{{"no", u8"名称", "x"}, {{"1", u8"证券", "a"}, {"10", "x", ""}}};
  EXPECT_EQ(FormatTable(t),
            u8"no  名称  x\n"
            u8"--  ----  -\n"
            u8"1   证券  a\n"
            u8"10  x\n");
}

// The first column is measured after escaping: the tab, the line feed and the escape byte become
// 2, 2 and 4 characters, which makes 15 in all.
TEST(AnswerTable, ShowsControlCharactersEscaped) {
  AnswerTable t{{"v", "w"}, {{"a\nb\tc\x1b[31m", "\r"}, {u8"\u009b", "ok"}}};
  EXPECT_EQ(FormatTable(t),
            "v                w\n"
            "---------------  --\n"
            "a\\nb\\tc\\x1B[31m  \\r\n"
            "\\u009B           ok\n");
}

TEST(AnswerTable, WithoutRowsShowsTheHeader) {
  EXPECT_EQ(FormatTable(AnswerTable{{"error_no", "error_info"}, {}}),
            "error_no  error_info\n--------  ----------\n");
}

TEST(AnswerTable, DisplayWidthOfTerminalColumns) {
  // U+FFFD lies outside the wide ranges and counts as one, while the fullwidth letters count as
  // two each.
  const std::pair<const char*, size_t> cases[] = {
      {"", 0}, {"abc", 3}, {u8"中文", 4}, {u8"e\u0301", 1}, {u8"ＡＢ", 4}, {u8"a\uFFFDb", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.first), c.second) << c.first;
}

// The first section has two columns and two rows, the second one column and no rows. Both columns
// of the first are called "a", so a lookup by name could not tell "x" from "y".
TEST(AnswerPack, ReadsEverySectionInUtf8AndKeepsRepeatedColumnsApart) {
  // Plain literals are GBK in this build.
  const std::string pack =
      "    2\x01         2\x01"
      "a\x01"
      "a\x01"
      "x\x01"
      "y\x01"
      "证券\x01\x01"
      "00001\x01"
      "0000000000\x01"
      "名\x01";
  std::string copy = pack;
  std::vector<AnswerTable> tables =
      ReadAnswerTables(copy.data(), static_cast<int32_t>(copy.size()));
  EXPECT_EQ(copy, pack) << "the host's answer buffer stays as it was";
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].columns, (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(tables[0].rows, (std::vector<std::vector<std::string>>{{"x", "y"}, {u8"证券", ""}}));
  EXPECT_EQ(tables[1].columns, std::vector<std::string>{u8"名"});
  EXPECT_TRUE(tables[1].rows.empty());
  EXPECT_TRUE(ReadAnswerTables("", 0).empty());
}

TEST(AnswerPack, MalformedPackRaisesTheReadersMessage) {
  // The counts announce two rows of two values, but just one value follows.
  std::string pack =
      "    2\x01         2\x01"
      "a\x01"
      "b\x01"
      "1\x01";
  EXPECT_THROW(ReadAnswerTables(pack.data(), static_cast<int32_t>(pack.size())), zelk::Error);
}

}  // namespace
}  // namespace zelk::host_tool
