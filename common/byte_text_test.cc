#include "common/byte_text.h"

#include <gtest/gtest.h>

namespace zelk {
namespace {

TEST(ByteText, CaseBlindComparisonFoldsAsciiLettersOnly) {
  EXPECT_TRUE(SameAsciiText("Fund_Account", "fUND_aCCOUNT", 12));
  EXPECT_FALSE(SameAsciiText("a[", "A{", 2));  // '[' and '{' are no letters
  // A GBK byte is compared as it is, even where it lies in the letter range once folded.
  EXPECT_FALSE(SameAsciiText("\xC1", "\xE1", 1));
  EXPECT_TRUE(SameAsciiText("abc", "ABD", 2));
}

TEST(ByteText, FixedFieldsEndAtTheirFirstNulOrTheirEnd) {
  const char full[4] = {'a', 'b', 'c', 'd'};
  const char cut[4] = {'a', '\0', 'c', 'd'};
  EXPECT_EQ(FieldText(full), "abcd");
  EXPECT_EQ(FieldText(cut), "a");
  EXPECT_EQ(FixedText(full, 0), "");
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
