#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace zelk::platform {
namespace {

// Plain literals are GBK bytes in this build; u8 literals stay UTF-8.
struct Pair {
  const char* gbk;
  const char* utf8;
};

TEST(TextCodec, ConvertsBothWaysBetweenGbkAndUtf8) {
  const Pair cases[] = {
      {"", u8""},
      {"error_no=-61", u8"error_no=-61"},
      {"中文", u8"中文"},
      {"连接不成功!0", u8"连接不成功!0"},
      {"a中b文c", u8"a中b文c"},
  };
  for (const Pair& c : cases) {
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.utf8;
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
  }
}

TEST(TextCodec, ReplacesBadGbkBytesAndKeepsWhatFollows) {
  const Pair cases[] = {
      {"\xD6", u8"\uFFFD"},  // lead byte cut off at the end
      {"\xD6"
       "1",
       u8"\uFFFD1"},  // lead byte before a digit: the digit survives
      {"x\xFF"
       "y",
       u8"x\uFFFDy"},  // never a character
      {"\xD6\xD0\xD6", u8"中\uFFFD"},
  };
  for (const Pair& c : cases) EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.utf8;
}

TEST(TextCodec, ReplacesBadUtf8AndCharactersGbkLacks) {
  const Pair cases[] = {
      {"?", "\x80"},       // stray continuation byte
      {"??", "\xE4\xB8"},  // cut short: each byte of it
      {"a??b",
       "a\xC0\xAF"
       "b"},                      // overlong "/"
      {"???", "\xED\xA0\x80"},    // surrogate
      {"x?y", u8"x\U0001F600y"},  // well-formed, but not in GBK: one "?"
      {"中?", u8"中\xE4"},
  };
  for (const Pair& c : cases) EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.gbk;
}

TEST(TextCodec, LongTextWithABadByteLateConvertsAroundIt) {
  std::string gbk, utf8;
  for (int i = 0; i < 1000; ++i) {
    gbk += "中文";
    utf8 += u8"中文";
  }
  EXPECT_EQ(GbkToUtf8(gbk + "\xFF" + gbk), utf8 + u8"\uFFFD" + utf8);
}

}  // namespace
}  // namespace zelk::platform
