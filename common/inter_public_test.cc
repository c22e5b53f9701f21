/*
 * Pins the byte-level results of the text helpers, mostly by running a table of rows through one
 * call and naming the row's input when it fails. GBK inputs are spelled as byte escapes, since the
 * helpers see bytes and not characters. Two fixtures carry state: one restores the process-wide
 * date separator, the other owns the folder into which the version tests write their files before
 * asking for a version.
 */
#include "common/inter_public.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/number_text.h"
#include "testing/files.h"

namespace zelk {
namespace {

using namespace std::string_literals;

// One row shared by the plain and the trimming split tests. Fields count from 0, and a row with an
// index outside the text expects an empty field.
struct SplitCase {
  std::string s;
  int index;
  char sep;
  std::string field;
};

// An empty field and a missing one look the same to the caller: "a||c" at 1 and "a|b|c" at 3 both
// give "".
TEST(GetSplitFieldTest, CutsTheIndexedFieldUntrimmed) {
  const SplitCase cases[] = {
      {"a|b|c", 1, '|', "b"},
      {"a|b|c", 0, '|', "a"},
      {"a|b|c", 2, '|', "c"},
      {"a|b|c", 3, '|', ""},
      {"a|b|c", -1, '|', ""},
      {"|x", 0, '|', ""},
      {"|x", 1, '|', "x"},
      {"", 0, '|', ""},
      {"abc", 0, '|', "abc"},
      {"a||c", 1, '|', ""},
      {"a||c", 2, '|', "c"},
      {"a|", 1, '|', ""},
      {" a | b ", 1, '|', " b "},
      {"k=1=2", 1, '=', "1"},
      {"1,2,3", 2, ',', "3"},
      // The second byte of a GBK character equal to the separator splits there too.
      {"a\x81|b", 0, '|', "a\x81"},
      {"a\x81|b", 1, '|', "b"},
      {"\xB0\x7C\xB0\xA1", 1, '\x7C', "\xB0\xA1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetSplitField(c.s, c.index, c.sep), c.field) << c.s << " #" << c.index;
  }
}

// Trimming works on the field after the cut, so blanks next to a separator go as well, and a field
// of blanks alone becomes "".
TEST(GetSplitFieldTest, TrimmedVariantDropsBlanksAndControlBytesOnly) {
  const SplitCase cases[] = {
      {" a | b ", 1, '|', "b"},
      {" a | b ", 0, '|', "a"},
      {"x|\t\x01 y \r\n|z", 1, '|', "y"},
      {"x|  ", 1, '|', ""},
      {"a|b", 5, '|', ""},
      {"a|b", -1, '|', ""},
      // 0xA1A1 is the GBK ideographic space: not a blank byte-wise.
      {"|\xA1\xA1v\xA1\xA1", 1, '|', "\xA1\xA1v\xA1\xA1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetSplitFieldTrim(c.s, c.index, c.sep), c.field) << c.s << " #" << c.index;
  }
}

TEST(TrimTest, RemovesBytesUpToSpaceIncludingNul) {
  // The s suffix keeps the NUL bytes, which would end a plain C string at once. The literal is
  // split after \x1f because the following "ab" would otherwise be read as more hex digits of the
  // escape.
  EXPECT_EQ(Trim("\0 \x1f"
                 "ab c\x20\0"s),
            "ab c");
  EXPECT_EQ(TrimLeft("\t a \t"), "a \t");
  EXPECT_EQ(TrimRight("\t a \t"), "\t a");
  EXPECT_EQ(Trim(" \x01 "), "");
  // 0x80 must be compared as an unsigned byte: as a signed char it is negative, would count as
  // below the space and be cut off.
  EXPECT_EQ(Trim("\x7f\x80"), "\x7f\x80");
}

// The unused part is filled with zeros, not just ended by one, and the text stops at its first
// NUL: "ab\0cd" with maxLen 5 gives "ab" and four zeros.
TEST(StrToCharBufTest, CutsAndAlwaysZeroTerminatesWithinMaxLenPlusOne) {
  struct Case {
    // Counts text bytes without the terminator, so the buffer needs maxLen + 1 bytes. The check
    // below reads one byte more, which limits rows to maxLen 14 with the 16-byte buffer.
    int maxLen;
    std::string s;
    std::string expected;  // the maxLen + 1 bytes written
  };
  const Case cases[] = {
      {3, "abcdef", "abc\0"s},       {3, "", "\0\0\0\0"s}, {3, "ab", "ab\0\0"s},
      {5, "ab\0cd"s, "ab\0\0\0\0"s}, {0, "abc", "\0"s},
  };
  for (const auto& c : cases) {
    char buf[16];
    // The fill differs from zero, so both a missing terminator and a write past the end show up.
    std::memset(buf, '#', sizeof buf);
    StrToCharBuf(buf, c.maxLen, c.s);
    // Building the string with an explicit length keeps the zeros in the comparison.
    EXPECT_EQ(std::string(buf, c.maxLen + 1), c.expected) << c.s;
    EXPECT_EQ(buf[c.maxLen + 1], '#') << "wrote past maxLen + 1 for " << c.s;
  }
}

// The separator belongs to the whole process, so a changed value left behind would alter later
// tests.
class IntToDateStrTest : public ::testing::Test {
 protected:
  void TearDown() override { Locale().DateSeparator = saved_; }
  // Read while the fixture is constructed, which is before the test body can change the separator.
  char saved_ = Locale().DateSeparator;
};

// A minus sign does not count towards the positions: the digits of INT_MIN, 2147483648, split into
// 2147, 48 and 3648. A number too short for a position gets no separator there, so 12345 has one
// and 0 none.
TEST_F(IntToDateStrTest, InsertsSeparatorBeforeFifthAndEighthCharacter) {
  Locale().DateSeparator = '-';
  EXPECT_EQ(IntToDateStr(20240131), "2024-01-31");
  EXPECT_EQ(IntToDateStr(-20240131), "-2024-01-31");
  EXPECT_EQ(IntToDateStr(INT_MIN), "-2147-48-3648");
  EXPECT_EQ(IntToDateStr(12345), "1234-5");
  EXPECT_EQ(IntToDateStr(0), "0");
  // The separator is looked up on each call, so the change takes effect at once.
  Locale().DateSeparator = '/';
  EXPECT_EQ(IntToDateStr(19991231), "1999/12/31");
}

// The pad is added whole each time, so the result can be longer than the width: "x" with "ab" and
// width 4 grows to "abx", still short, then to "ababx". An empty pad counts as a blank, and a
// width of zero or less gives "".
TEST(PadLeftStrTest, CutsToWidthThenPadsInFrontUntilWidthReachedOrPassed) {
  struct Case {
    std::string s, pad;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"7", "0", 5, "00007"}, {"123456", "0", 4, "1234"}, {"x", "ab", 4, "ababx"},
      {"x", "", 3, "  x"},    {"abc", "0", 3, "abc"},     {"abc", "0", 0, ""},
      {"abc", "0", -2, ""},   {"", "0", 2, "00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PadLeftStr(c.s, c.pad, c.width), c.expected) << c.s << "/" << c.pad << "/" << c.width;
  }
}

// The search goes on behind each match, so "aaa" with "aa" leaves its last "a" alone, and a
// replacement holding the pattern cannot loop. An empty pattern changes nothing.
TEST(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceAll("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("pwd=123;x=123", "123", "***"), "pwd=***;x=***");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("", "a", "x"), "");
}

TEST(CaseTest, FoldsAsciiLettersButNotSecondBytesOfGbkCharacters) {
  EXPECT_EQ(UpperCase("abz.Ini09_"), "ABZ.INI09_");
  // 0xB0 0x61 is one GBK character; its second byte must not turn into 0x41.
  EXPECT_EQ(UpperCase("a\xB0\x61z"), "A\xB0\x61Z");
  EXPECT_TRUE(SameText("Set", "sET"));
  EXPECT_FALSE(SameText("Set", "Sett"));
  EXPECT_FALSE(SameText("\xB0\x61", "\xB0\x41"));
  // Folding resumes after a two-byte character, so the letter behind it still matches in either
  // case.
  EXPECT_TRUE(SameText("\xB0\xA1x", "\xB0\xA1X"));
}

// SameText is UpperCase on both sides compared: every text of up to three bytes from a letter
// in both cases, the first and last lead bytes, the bytes beside them, another byte and 0x00.
TEST(CaseTest, SameTextComparesAsUpperCaseDoes) {
  // The eighth byte, NUL, is appended by itself; the length 7 covers the bytes before it.
  const std::string bytes = std::string("aA\x80\x81\xFE\xFF@", 7) + '\0';
  std::vector<std::string> texts = {""};
  // The list grows while it is walked, hence the index instead of an iterator. Texts come in order
  // of length, so the loop ends at the first one of three bytes, with 1 + 8 + 64 + 512 = 585
  // texts.
  for (size_t n = 0; n < texts.size() && texts[n].size() < 3; ++n)
    for (char c : bytes) texts.push_back(texts[n] + c);
  // Every ordered pair is tried, 342225 in all, so the assertion stops at the first mismatch
  // instead of flooding the log.
  for (const std::string& a : texts)
    for (const std::string& b : texts)
      ASSERT_EQ(SameText(a, b), UpperCase(a) == UpperCase(b)) << a << " / " << b;
}

TEST(StringListExTest, MatchesNamesExactlyValueEndsAtNextEquals) {
  TStringListEx list;
  list.Add("k=1=2");
  list.Add("k=3");
  list.Add("noequals");
  EXPECT_EQ(list.GetItemValue("k"), "1");
  EXPECT_EQ(list.GetItemValue("K"), "");
  EXPECT_EQ(list.GetItemValue("missing"), "");
  EXPECT_EQ(list.GetItemName(0), "k");
  EXPECT_EQ(list.GetItemName(2), "");

  // The write lands on "k=3" and leaves "k=1=2" as it is, although the read above took its value
  // from the first line.
  list.SetItemValue("k", "9");
  EXPECT_EQ(list.Line(0), "k=1=2");
  EXPECT_EQ(list.Line(1), "k=9");
  // "K" equals no stored name exactly, so a fourth line is appended.
  list.SetItemValue("K", "5");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Line(3), "K=5");
  EXPECT_EQ(list.GetItemValue("K"), "5");
}

// A line without "=" has the empty name, but an index with no line behind it throws; in an empty
// list that is already index 0.
TEST(StringListExTest, ItemNameOutsideRangeRaisesIndexError) {
  TStringListEx list;
  EXPECT_THROW(list.GetItemName(0), Error);
}

class FileVersionTextTest : public ::testing::Test {
 protected:
  testkit::ScratchFolder dir_{"inter_public"};
};

TEST_F(FileVersionTextTest, SettingsAndMappingFilesGiveTheirVersionKeys) {
  struct Case {
    const char* name;
    std::string content;
    std::string expected;
  };
  // A filled Version under [BaseInfo] wins over version under [busic], which is used when the
  // first is empty. Section and key ignore case, blanks around the value go, and VersionId does
  // not count as Version.
  const Case cases[] = {
      {"a.KWFront", "[BaseInfo]\nVersion=2.1.0\n[busic]\nversion=1.0\n", "2.1.0"},
      {"b.KWFront", "[BaseInfo]\nVersion=\n[busic]\nversion=1.0\n", "1.0"},
      {"c.kwfront", "[BASEINFO]\nversion = 3.3 \n", "3.3"},
      {"d.ini", "[Set]\nVersionId=1\n", "无版本号"},
      {"e.KWFront", "", "无版本号"},
      {"f.Ini", "[busic]\nversion=\n", "无版本号"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFileVersionText(dir_.Write(c.name, c.content)), c.expected) << c.name;
  }
}

TEST_F(FileVersionTextTest, MissingFileAndFileWithoutVersionResource) {
  EXPECT_EQ(GetFileVersionText(dir_.Path() + "absent.KWFront"), "无文件");
  EXPECT_EQ(GetFileVersionText(dir_.Path() + "absent.dll"), "无文件");
  const std::string plain = dir_.Write("plain.dll", "not a library");
  EXPECT_EQ(GetFileVersionText(plain), "0.0.0.0");
  EXPECT_EQ(GetResourceVersion(plain), "0.0.0.0");
  EXPECT_EQ(GetResourceVersion(dir_.Path() + "absent.dll"), "0.0.0.0");
}

}  // namespace
}  // namespace zelk
