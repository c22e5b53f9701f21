#include "log/cipher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "common/error.h"

namespace zelk {
namespace {

// Body "10" + 8 enciphered bytes of "AAAAAAAA" under the default key, worked by hand:
// the eighth byte uses the first key byte again.
constexpr char kAAAAAAAA[] = "100B0779C626F45BC6/3/18";

std::string AllBytes1To254() {
  std::string s;
  for (int b = 1; b <= 254; ++b) s += static_cast<char>(b);
  return s;
}

TEST(CipherTest, EmptyTextStaysEmpty) {
  EXPECT_EQ(EncipherText(""), "");
  EXPECT_EQ(DecipherText(""), "");
}

TEST(CipherTest, RoundTripsEveryByteFrom1To254) {
  const std::string all = AllBytes1To254();
  const std::string samples[] = {all, std::string(all.rbegin(), all.rend()), "a", "密码123",
                                 std::string(300, '\xFE')};
  for (const std::string& p : samples) {
    std::string c = EncipherText(p);
    EXPECT_EQ(DecipherText(c), p) << c;
  }
  for (int b = 1; b <= 254; ++b) {
    std::string p(1, static_cast<char>(b));
    EXPECT_EQ(DecipherText(EncipherText(p)), p) << b;
  }
}

TEST(CipherTest, DeciphersAHandWorkedTextWithTheKeyRepeating) {
  EXPECT_EQ(DecipherText(kAAAAAAAA), "AAAAAAAA");
}

TEST(CipherTest, EnciphersToUppercaseHexCheckDigitAndLength) {
  std::string c = EncipherText("abc");
  ASSERT_EQ(c.size(), 12u) << c;
  EXPECT_EQ(c.substr(8, 1), "/");
  EXPECT_EQ(c.substr(10), "/8");
  int sum = 0;
  for (int i = 0; i < 8; ++i) {
    unsigned char ch = static_cast<unsigned char>(c[i]);
    EXPECT_TRUE(std::isdigit(ch) || (ch >= 'A' && ch <= 'F')) << c;
    sum += ch;
  }
  EXPECT_EQ(c[9], '0' + sum % 10) << c;
}

TEST(CipherTest, StartsFromARandomByte) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string c = EncipherText("secret");
    EXPECT_EQ(DecipherText(c), "secret");
    seen.insert(c);
  }
  EXPECT_GT(seen.size(), 1u);
}

TEST(CipherTest, ReturnsTextsNotInTheEncipheredFormUnchanged) {
  std::string lower = kAAAAAAAA;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string badCheck = kAAAAAAAA;
  badCheck[19] = '4';
  const std::string cases[] = {
      "clearPwd1",                 // no "/"
      "abc/5",                     // one "/"
      lower,                       // lowercase hex is above "F"
      badCheck,                    // check digit altered
      "100B0779C626F45BC6/3/17",   // length altered
      "100B0779C626F45BC6/3/018",  // length with a leading zero
      "100B0779C626F45BC6/13/18",  // check of two digits
      "100B0779C626F45BCG/3/18",   // a byte above "F"
  };
  for (const std::string& c : cases) EXPECT_EQ(DecipherText(c), c);
}

// Texts that pass the checks but hold no hex digits, or too few of them.
TEST(CipherTest, RaisesConversionErrorForBodyThatIsNoNumber) {
  const std::string cases[] = {
      "10:A/0/4",  // ":" is below "F": 0x31 + 0x30 + 0x3A + 0x41 = 220
      "1@/3/2",    // "@" too, and a single pair: 0x31 + 0x40 = 113
      "10/7/2",    // a single pair is no enciphered byte: 0x31 + 0x30 = 97
  };
  for (const std::string& c : cases) {
    try {
      DecipherText(c);
      ADD_FAILURE() << c;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("is not a valid integer value"), std::string::npos);
    }
  }
}

TEST(CipherTest, ParsesKeyOfFourteenHexDigits) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {{"5A4B317C2E936D", true},  {"5a4b317c2e936d", true},
                        {"5A4B317C2E936", false},  {"5A4B317C2E936D0", false},
                        {"5A4B317C2E936G", false}, {"", false}};
  const CipherKey untouched{1, 1, 1, 1, 1, 1, 1};
  for (const Case& c : cases) {
    CipherKey key = untouched;
    EXPECT_EQ(ParseCipherKey(c.text, key), c.ok) << c.text;
    EXPECT_EQ(key, c.ok ? DefaultCipherKey() : untouched) << c.text;
  }
  EXPECT_EQ(DefaultCipherKey(), (CipherKey{0x5A, 0x4B, 0x31, 0x7C, 0x2E, 0x93, 0x6D}));
}

TEST(CipherTest, UsesTheKeySet) {
  SetCipherKey({1, 2, 3, 4, 5, 6, 7});
  std::string c = EncipherText("AAAAAAAA");
  EXPECT_NE(DecipherText(kAAAAAAAA), "AAAAAAAA");
  EXPECT_EQ(DecipherText(c), "AAAAAAAA");
  SetCipherKey(DefaultCipherKey());
  EXPECT_NE(DecipherText(c), "AAAAAAAA");
  EXPECT_EQ(DecipherText(kAAAAAAAA), "AAAAAAAA");
}

}  // namespace
}  // namespace zelk
