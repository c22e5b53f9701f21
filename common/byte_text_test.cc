#include "common/byte_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zelk {
namespace {

TEST(ByteText, CaseBlindComparisonFoldsAsciiLettersOnly) {
  EXPECT_TRUE(SameAsciiText("Fund_Account", "fUND_aCCOUNT", 12));
  EXPECT_FALSE(SameAsciiText("a[", "A{", 2));  // '[' and '{' are no letters
  // A GBK byte is compared as it is, even where it lies in the letter range once folded.
  EXPECT_FALSE(SameAsciiText("\xC1", "\xE1", 1));
  EXPECT_TRUE(SameAsciiText("abc", "ABD", 2));
}

// Long texts are passed over in words: a difference or a case change anywhere, in the first
// word, on a word's edge or in the bytes after the last whole word, is seen.
TEST(ByteText, CaseBlindComparisonOfLongTextsSeesEveryByte) {
  const std::string base = "vc_entrust_station_ext";  // 22 bytes: two words and six more
  for (size_t at = 0; at < base.size(); ++at) {
    std::string other = base;
    other[at] = static_cast<char>(other[at] ^ 0x20);  // a letter's other case, '_' becomes DEL
    const bool letter = base[at] != '_';
    EXPECT_EQ(SameAsciiText(base.data(), other.data(), base.size()), letter) << at;
    other[at] = '#';
    EXPECT_FALSE(SameAsciiText(base.data(), other.data(), base.size())) << at;
    EXPECT_TRUE(SameAsciiText(base.data(), other.data(), at)) << at;
  }
}

TEST(ByteText, FixedFieldsEndAtTheirFirstNulOrTheirEnd) {
  const char full[4] = {'a', 'b', 'c', 'd'};
  const char cut[4] = {'a', '\0', 'c', 'd'};
  EXPECT_EQ(FieldText(full), "abcd");
  EXPECT_EQ(FieldText(cut), "a");
  EXPECT_EQ(FixedText(full, 0), "");
}

// Every length from none to past the widest fixed-width copy, at every offset of a word: the
// bytes come over as they are, and none before or after them is touched.
TEST(ByteText, CopyBytesCopiesExactlyTheBytesAsked) {
  std::string from;
  for (int i = 0; i < 64; ++i) from.push_back(static_cast<char>(0x80 + i));
  for (size_t at = 0; at < 8; ++at) {
    for (size_t n = 0; n <= 40; ++n) {
      std::string to(64, '.');
      CopyBytes(&to[at], from.data() + at, n);
      EXPECT_EQ(to.substr(0, at), std::string(at, '.')) << at << " " << n;
      EXPECT_EQ(to.substr(at, n), from.substr(at, n)) << at << " " << n;
      EXPECT_EQ(to.substr(at + n), std::string(64 - at - n, '.')) << at << " " << n;
    }
  }
}

// Pieces appended into kept room: the string grows when short and keeps what came before, and
// the count says how much of it holds pieces.
TEST(ByteText, AppendInRoomKeepsEveryPieceAcrossGrowth) {
  std::string room;
  size_t used = 0;
  std::string expected;
  for (int i = 0; i < 50; ++i) {
    const std::string piece(static_cast<size_t>(i % 19), static_cast<char>('a' + i % 26));
    AppendInRoom(room, used, piece.data(), piece.size());
    expected += piece;
    ASSERT_EQ(used, expected.size());
    ASSERT_GE(room.size(), used);
    ASSERT_EQ(room.substr(0, used), expected);
  }
  used = 0;  // the room is kept for the next round
  const size_t kept = room.size();
  AppendInRoom(room, used, "xyz", 3);
  EXPECT_EQ(room.size(), kept);
  EXPECT_EQ(room.substr(0, used), "xyz");
}

TEST(ByteText, PrefixesAndHexDigits) {
  EXPECT_TRUE(StartsWith("<SP>x", "<SP>"));
  EXPECT_TRUE(StartsWith("x", ""));
  EXPECT_FALSE(StartsWith("<S", "<SP>"));
  EXPECT_EQ(HexDigitValue('7'), 7);
  EXPECT_EQ(HexDigitValue('b'), 11);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
}

}  // namespace
}  // namespace zelk
