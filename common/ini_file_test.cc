/*
 * Checks how IniFile reads a profile, mostly by parsing short literal texts with FromText and
 * asking for values back; the last two tests go through Load and a real file in a scratch folder.
 * Two views of the same parse are compared: lookups (ReadString, ReadInteger, ReadBool) ignore
 * case, take quotes off and stop at the first matching line, while ReadSection returns the entries
 * in file order with duplicates and quotes kept. Defaults such as "<def>" or -1 are chosen to
 * differ from the stored values, so an absent key can be told from an empty or zero one. Each test
 * builds its own IniFile, so no state passes between tests.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "testing/files.h"

namespace zelk {
namespace {

using namespace std::string_literals;

// Drops the values so that the order and the duplicates of a section can be checked in one
// expectation.
std::vector<std::string> Keys(const std::vector<IniEntry>& entries) {
  std::vector<std::string> keys;
  for (const auto& e : entries) keys.push_back(e.key);
  return keys;
}

// A settings file as operators write it: odd case, blanks and tabs, CR LF, a comment.
const char kSettings[] =
    "; front settings\r\n"
    "[ Set ]\r\n"
    "  ConnOutTime =  45 \r\n"
    "AppName\t=\tfront app\t\r\n"
    "ConnPwd=\r\n"
    "sSetMac=[%IP%]_[%MAC%]\r\n"
    "[LOG]\r\n"
    "logLevel=2\r\n";

// The names asked for are trimmed and case-folded like those in the file, so " set " finds "[ Set
// ]".
TEST(IniFileTest, MatchesSectionsAndKeysIgnoringCaseAndDropsBlanks) {
  const IniFile ini = IniFile::FromText(kSettings);
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  };
  // ConnPwd is present with nothing after "=", so it yields "" and not the default. logLevel asked
  // in Set yields the default, because a lookup does not go on into other sections.
  const Case cases[] = {
      {"Set", "ConnOutTime", "45"},     {"SET", "connouttime", "45"},
      {" set ", " CONNOUTTIME ", "45"}, {"Set", "AppName", "front app"},
      {"Set", "ConnPwd", ""},           {"Set", "sSetMac", "[%IP%]_[%MAC%]"},
      {"log", "LogLevel", "2"},         {"Set", "logLevel", "<def>"},
      {"Missing", "AppName", "<def>"},  {"Set", "; front settings", "<def>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_TRUE(ini.Exists());
  EXPECT_TRUE(ini.SectionExists("set"));
  EXPECT_FALSE(ini.SectionExists("front settings"));
}

// "302,<ELSE> = 410302^0|khh^=x" is cut at its first "=": the key loses the blank before it, the
// value the blank after it, and the later "=" stays in the value.
TEST(IniFileTest, KeyEndsAtFirstEqualsValueKeepsTheRest) {
  const IniFile ini = IniFile::FromText(
      "[FunctionNo]\n"
      "302,<ELSE> = 410302^0|khh^=x\n"
      "303,\xB9\xC9\xC6\xB1=\xD6\xA4\xC8\xAF=2\n");
  const std::vector<IniEntry> entries = ini.ReadSection("functionno");
  // ASSERT stops the test here, since the lines below index the vector.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, "302,<ELSE>");
  EXPECT_EQ(entries[0].value, "410302^0|khh^=x");
  EXPECT_EQ(entries[1].key, "303,\xB9\xC9\xC6\xB1");
  EXPECT_EQ(entries[1].value, "\xD6\xA4\xC8\xAF=2");
  EXPECT_EQ(ini.ReadString("FunctionNo", "302,<else>", ""), "410302^0|khh^=x");
}

TEST(IniFileTest, CommentsAndLinesWithoutEqualsAreNoEntries) {
  const IniFile ini = IniFile::FromText(
      "[A]\n"
      "; k=commented\n"
      "   ;k2=indented comment\n"
      "bare line\n"
      "k=1\n"
      "=no key\n"
      "hidden\n"
      "hidden=2\n");
  const std::vector<IniEntry> entries = ini.ReadSection("A");
  // "=no key" is an entry with an empty key. Of the two "hidden" lines the list holds the second,
  // since the bare one is no entry; the lookups below still stop at the bare one.
  EXPECT_EQ(Keys(entries), (std::vector<std::string>{"k", "", "hidden"}));
  EXPECT_EQ(ini.ReadString("A", "bare line", "<def>"), "<def>");
  // A line without "=" is a key without a value: it hides later lines of that key.
  EXPECT_EQ(ini.ReadString("A", "hidden", "<def>"), "<def>");
  // The integer lookup stops at the bare line as well, so it gives its default and not 2.
  EXPECT_EQ(ini.ReadInteger("A", "hidden", -1), -1);
  EXPECT_EQ(ini.ReadString("A", "; k", "<def>"), "<def>");
  EXPECT_EQ(ini.ReadString("A", "k2", "<def>"), "<def>");
}

TEST(IniFileTest, FirstOfDuplicateSectionsAndKeysWins) {
  const IniFile ini = IniFile::FromText(
      "[Dict2GT]\n"
      "a,1=first\n"
      "A,1=second\n"
      "b,1=x\n"
      "[dict2gt]\n"
      "a,1=other\n"
      "c,1=only in the repeat\n");
  EXPECT_EQ(ini.ReadString("Dict2GT", "a,1", ""), "first");
  // A repeated header does not extend the first section, so a key that stands under the repeat
  // alone is not found.
  EXPECT_EQ(ini.ReadString("Dict2GT", "c,1", "<def>"), "<def>");
  const std::vector<IniEntry> entries = ini.ReadSection("DICT2GT");
  // Duplicates inside the first section stay listed, each in its own spelling, although a lookup
  // of "a,1" reaches just the first.
  EXPECT_EQ(Keys(entries), (std::vector<std::string>{"a,1", "A,1", "b,1"}));
}

// A pair is removed when the first and last characters are the same quote, single or double, and
// it is removed once.
TEST(IniFileTest, LookupsTakeOnePairOfQuotesOffSectionsKeepThem) {
  const IniFile ini = IniFile::FromText(
      "[Q]\n"
      "a=\"x y\"\n"
      "b=\" padded \"\n"
      "c=\"unbalanced\n"
      "d=\"x\"y\"\n"
      "e='single'\n"
      "f=\"\"\n"
      "g=\"\n"
      "h=  \"q\"  \n"
      "i=x\"y\"\n"
      "j=\"mixed'\n"
      "n=\"45\"\n"
      "\"k\"=\"v\"\n");
  struct Case {
    const char* key;
    const char* expected;
  };
  // "x"y" in double quotes loses its outer pair and keeps the inner quote. A lone quote (g) is too
  // short to be a pair, and mixed quotes (j) do not match. Quotes around a key belong to its name,
  // so k without them is not found.
  const Case cases[] = {
      {"a", "x y"},    {"b", " padded "}, {"c", "\"unbalanced"}, {"d", "x\"y"},
      {"e", "single"}, {"f", ""},         {"g", "\""},           {"h", "q"},
      {"i", "x\"y\""}, {"j", "\"mixed'"}, {"\"k\"", "v"},        {"k", "<def>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ini.ReadString("Q", c.key, "<def>"), c.expected) << c.key;
  // Quotes come off before the number is parsed, so "45" in quotes is still 45.
  EXPECT_EQ(ini.ReadInteger("Q", "n", 0), 45);
  const std::vector<IniEntry> entries = ini.ReadSection("Q");
  ASSERT_EQ(entries.size(), 12u);
  EXPECT_EQ(entries[0].value, "\"x y\"");
  EXPECT_EQ(entries[11].key, "\"k\"");
  EXPECT_EQ(entries[11].value, "\"v\"");
}

TEST(IniFileTest, ASectionNameRunsToTheLastBracketOfItsLine) {
  const IniFile ini = IniFile::FromText(
      "[a]b]\nk=1\n"
      "[T] trailing\nk=2\n"
      "[x\x81\x5D]\nk=3\n"  // the second byte of a GBK character is no bracket
      "[\x81\x5D\nk=4\n");
  // The fourth header is missing here: its single 0x5D byte follows the lead byte 0x81 and so is
  // the second half of a character, which leaves the line without a closing bracket.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"a]b", "T", "x\x81\x5D"}));
  EXPECT_EQ(ini.ReadString("a]b", "k", ""), "1");
  EXPECT_FALSE(ini.SectionExists("a"));
  EXPECT_EQ(ini.ReadString("T", "k", ""), "2");
  // With no section opened by the fourth header, its k=4 falls to the section before, which
  // therefore lists k twice.
  EXPECT_EQ(Keys(ini.ReadSection("x\x81\x5D")), (std::vector<std::string>{"k", "k"}));
  EXPECT_FALSE(ini.SectionExists("\x81"));
}

TEST(IniFileTest, UnicodeTextWithAByteOrderMarkIsReadAsGbk) {
  const std::string gbk = "\xD6\xA4\xC8\xAF";  // the same two characters in each text
  const std::string utf8 = "\xE8\xAF\x81\xE5\x88\xB8";
  const std::string utf16le("\xC1\x8B\x38\x52", 4);
  const std::string utf16be("\x8B\xC1\x52\x38", 4);
  // Widens ASCII to UTF-16 by adding a zero byte before each character for big endian and after it
  // for little endian: "S" becomes 00 53 or 53 00.
  auto widen = [](const std::string& ascii, bool bigEndian) {
    std::string w;
    for (char c : ascii) w += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    return w;
  };
  const std::string texts[] = {
      "\xEF\xBB\xBF[S]\r\nk=" + utf8 + "\r\n",
      "\xFF\xFE" + widen("[S]\r\nk=", false) + utf16le + widen("\r\n", false),
      "\xFE\xFF" + widen("[S]\r\nk=", true) + utf16be + widen("\r\n", true),
      "[S]\r\nk=" + gbk + "\r\n",  // no mark: bytes as they are
  };
  // All four texts must give the same GBK bytes, whichever encoding they started in.
  for (const auto& t : texts) EXPECT_EQ(IniFile::FromText(t).ReadString("S", "k", ""), gbk) << t;
  // Characters GBK lacks, and bytes that are no UTF-8, become "?".
  EXPECT_EQ(
      IniFile::FromText("\xEF\xBB\xBF[S]\nk=\xF0\x9F\x98\x80|\xFF\n").ReadString("S", "k", ""),
      "?|?");
}

TEST(IniFileTest, ReadIntegerAcceptsSignDecimalAndHexWithin32Bits) {
  struct Case {
    const char* value;
    int expected;
  };
  // The bounds are tested from both sides: 2147483647 is accepted, 2147483648 is one too many and
  // gives the default -1. A prefix or sign without digits and a number with trailing text also
  // give the default; nothing is parsed in part.
  const Case cases[] = {
      {"45", 45},
      {"  -7  ", -7},
      {"+3", 3},
      {"$1F", 31},
      {"0x1f", 31},
      {"0X10", 16},
      {"-$10", -16},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", -1},
      {"0x100000000", -1},
      {"abc", -1},
      {"12abc", -1},
      {"1 2", -1},
      {"", -1},
      {"0x", -1},
      {"$", -1},
      {"-", -1},
  };
  for (const auto& c : cases) {
    const IniFile ini = IniFile::FromText("[S]\nk=" + std::string(c.value) + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "k", -1), c.expected) << "\"" << c.value << "\"";
  }
  // Here the key itself is absent, which gives the default just as an unreadable value does.
  EXPECT_EQ(IniFile::FromText("[S]\n").ReadInteger("S", "k", 30), 30);
}

// Text that is no integer gives the caller's default, which is why D is asked with both defaults.
// The word "true" is such text too, so E with default false stays false.
TEST(IniFileTest, ReadBoolIsAnIntegerZeroFalseOtherTrue) {
  const IniFile ini = IniFile::FromText("[Set]\nA=0\nB=2\nC=-1\nD=abc\nE=true\n");
  EXPECT_FALSE(ini.ReadBool("Set", "A", true));
  EXPECT_TRUE(ini.ReadBool("Set", "B", false));
  EXPECT_TRUE(ini.ReadBool("Set", "C", false));
  EXPECT_TRUE(ini.ReadBool("Set", "D", true));
  EXPECT_FALSE(ini.ReadBool("Set", "D", false));
  EXPECT_FALSE(ini.ReadBool("Set", "E", false));
  EXPECT_TRUE(ini.ReadBool("Set", "Missing", true));
}

TEST(IniFileTest, EveryLineEndingStyleReadsTheSame) {
  const std::string texts[] = {
      "[S]\nk=v\nj=w\n",       "[S]\r\nk=v\r\nj=w\r\n",     "[S]\rk=v\rj=w\r",
      "[S]\nk=v\r\nj=w",       "\xEF\xBB\xBF[S]\nk=v\nj=w", "\n\n[S]\n\r\n\nk=v\n\rj=w\n\n",
      "[S]\nk=v\x1A\nj=w\x1A",  // a Ctrl-Z that ended old text files is a blank
  };
  for (const auto& t : texts) {
    const IniFile ini = IniFile::FromText(t);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v") << t;
    EXPECT_EQ(ini.ReadString("S", "j", ""), "w") << t;
    // The count shows that empty lines, a lone CR after LF and a closing Ctrl-Z add no entries.
    EXPECT_EQ(ini.ReadSection("S").size(), 2u) << t;
  }
}

// The loop has no expectations: it passes when parsing and the reads return without a crash or an
// exception. The checks after it settle what some of these texts mean.
TEST(IniFileTest, MalformedInputNeverBreaksTheReader) {
  std::string junk;
  // 131 is odd, so any 256 consecutive steps produce every byte value once; 4096 steps repeat that
  // 16 times. The junk is the same on every run, so a failure can be reproduced.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 131 + 7) & 0xFF);
  const std::string longLine(1 << 20, 'x');
  // The s suffix on the text with NULs keeps its full length; as a plain literal it would end at
  // the first NUL.
  const std::string texts[] = {
      "",
      "[",
      "]",
      "[]",
      "=",
      "[[]]\n=\n",
      "k=before any section\n[S]\n",
      "[S]\n[unclosed\nk=v\n",
      "[S]\nk=a\0b\n\0\0\0\n[T\0]\nz=1"s,
      junk,
      "[S]\nk=" + longLine + "\n" + longLine + "\n[" + longLine,
  };
  for (const auto& t : texts) {
    const IniFile ini = IniFile::FromText(t);
    (void)ini.ReadString("S", "k", "");
    (void)ini.ReadInteger("S", "k", 0);
    (void)ini.ReadSection("S");
    (void)ini.SectionExists("");
  }
  // An unclosed "[" opens no section: its lines stay with the section before.
  const IniFile unclosed = IniFile::FromText("[S]\n[unclosed\nk=v\n");
  EXPECT_FALSE(unclosed.SectionExists("unclosed"));
  // "[unclosed" is read as a bare line, so k=v after it is still found in S.
  EXPECT_EQ(unclosed.ReadString("S", "k", ""), "v");
  // Bytes are kept as they are, NUL included.
  const IniFile nul = IniFile::FromText("[S]\nk=a\0b\n[T\0]\nz=1"s);
  EXPECT_EQ(nul.ReadString("S", "k", ""), "a\0b"s);
  // The NUL is part of the section name and is no blank to trim, so it has to be given in the
  // lookup.
  EXPECT_EQ(nul.ReadString("T\0"s, "z", ""), "1");
  const IniFile huge = IniFile::FromText("[S]\nk=" + longLine + "\n");
  EXPECT_EQ(huge.ReadString("S", "k", "").size(), longLine.size());
  // Entries ahead of the first header belong to no section, and an empty name does not reach them
  // either.
  EXPECT_FALSE(IniFile::FromText("k=v\n").SectionExists(""));
}

// The file is overwritten before the first read, so a reader that went back to disk would give 1.
// The default 30 differs from both values, which keeps the three outcomes apart.
TEST(IniFileTest, LoadsAFileOnceAndAMissingFileReadsAsEmpty) {
  testkit::ScratchFolder dir("ini_file");
  const std::string path = dir.Write("zelkasyn.ini", kSettings);
  const IniFile ini = IniFile::Load(path);
  dir.Write("zelkasyn.ini", "[Set]\nConnOutTime=1\n");  // read once: later changes unseen
  EXPECT_TRUE(ini.Exists());
  EXPECT_EQ(ini.ReadInteger("Set", "ConnOutTime", 30), 45);
  EXPECT_EQ(ini.ReadString("Set", "AppName", ""), "front app");

  // Loading an absent path does not fail; Exists is what tells it from an empty file.
  const IniFile missing = IniFile::Load(dir.Path() + "absent.ini");
  EXPECT_FALSE(missing.Exists());
  EXPECT_EQ(missing.ReadInteger("Set", "ConnOutTime", 30), 30);
  EXPECT_TRUE(missing.ReadSection("Set").empty());
  EXPECT_FALSE(missing.SectionExists("Set"));
}

TEST(IniFileTest, LoadsMappingFileWithGbkTextAsBytes) {
  testkit::ScratchFolder dir("ini_file_gbk");
  const std::string path = dir.Write("i_zelk_asyn.KWFront",
                                     "[BaseInfo]\r\nVersion=\xB0\xE6\xB1\xBE 1.2\r\n"
                                     "[AnswerFields_302_410302]\r\n"
                                     "\xD6\xA4\xC8\xAF\xB4\xFA\xC2\xEB=1|FID_ZQDM|||\r\n");
  const IniFile ini = IniFile::Load(path);
  // Without a byte order mark the GBK bytes come back unchanged, while the ASCII names around them
  // still match in any case.
  EXPECT_EQ(ini.ReadString("baseinfo", "VERSION", ""), "\xB0\xE6\xB1\xBE 1.2");
  const auto entries = ini.ReadSection("answerfields_302_410302");
  ASSERT_EQ(entries.size(), 1u);
  // ReadSection returns the key as the file spells it, byte for byte.
  EXPECT_EQ(entries[0].key, "\xD6\xA4\xC8\xAF\xB4\xFA\xC2\xEB");
  EXPECT_EQ(entries[0].value, "1|FID_ZQDM|||");
}

}  // namespace
}  // namespace zelk
