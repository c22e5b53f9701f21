/*
 * Pins number parsing, rounding and formatting with tables of edge values, each compared with an
 * exact text or value. The formatters and the float parser read the decimal separator from the
 * process-wide locale, so tests that change it hold a guard that puts the settings back. The two
 * formatters treat exact ties differently, which is why each has its own tie rows.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelk {
namespace {

// Restores the process-wide locale after a test changes it.
class LocaleGuard {
 public:
  // Takes a full copy, since Locale() returns a reference to the very object the test is about to
  // change.
  LocaleGuard() : saved_(Locale()) {}
  // Runs on each way out of the test, including the early return of a failed ASSERT.
  ~LocaleGuard() { Locale() = saved_; }

 private:
  LocaleSettings saved_;
};

TEST(Locale, StartsWithTheProcessDefaults) {
  const LocaleSettings& l = Locale();
  EXPECT_EQ(l.DecimalSeparator, '.');
  EXPECT_EQ(l.DateSeparator, '-');
  EXPECT_EQ(l.TimeSeparator, ':');
  EXPECT_EQ(l.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(l.LongTimeFormat, "hh:nn:ss");
}

struct FloatTextCase {
  double value;
  const char* text;
};

TEST(FloatToStr, WritesAtMostFifteenSignificantDigitsInGeneralForm) {
  // The form follows the decimal exponent after rounding: from -5 to 14 the number is written
  // plainly, otherwise with an E. So 0.00001 stays plain and 0.0000099999, with exponent -6,
  // becomes "9.9999E-6". Negative zero takes the early zero branch and loses its sign.
  const FloatTextCase cases[] = {
      {12.5, "12.5"},
      {12.500, "12.5"},
      {0.1 + 0.2, "0.3"},
      {100, "100"},
      {0, "0"},
      {-0.0, "0"},
      {-12.5, "-12.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456.789, "123456.789"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},  // rounds to 16 integer digits
      {1234567890123456.0, "1.23456789012346E15"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1e20, "1E20"},
      {-1e100, "-1E100"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {0.00001, "0.00001"},
      {0.0000123, "0.0000123"},
      {0.000001, "1E-6"},
      {0.0000099999, "9.9999E-6"},
      {1.5e-7, "1.5E-7"},
      {-1e-10, "-1E-10"},
      {5e-324, "4.94065645841247E-324"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value), c.text) << "value " << c.value;
  }
}

// The values below are exact in binary unless said otherwise: a tie is a tie of the double's
// exact decimal value, not of the literal that was written.
TEST(FloatToStr, RoundsAnExactTieAtTheFifteenthDigitAwayFromZero) {
  // For 100000000000000.5 the sixteenth and seventeenth digits read 50, so the exact value is
  // fetched; its sixteenth digit is 5 and the fifteenth goes up. Rounding to even would leave it
  // at 0. For 0.3000000000000005 they read 49, so it goes down without that second step.
  const FloatTextCase cases[] = {
      {100000000000000.5, "100000000000001"},
      {-100000000000000.5, "-100000000000001"},
      {999999999999998.5, "999999999999999"},
      {1000000000000005.0, "1.00000000000001E15"},
      {-1000000000000005.0, "-1.00000000000001E15"},
      {12345678901234.25, "12345678901234.3"},
      {-12345678901234.25, "-12345678901234.3"},
      {0x1p-22, "2.38418579101563E-7"},  // 2.384185791015625E-7
      {999999999999999.5, "1E15"},       // the carry reaches a new digit
      {-999999999999999.5, "-1E15"},
      {100000000000000.515625, "100000000000001"},  // above the tie
      {0.3000000000000005, "0.3"},                  // 0.30000000000000048849... in binary
      {0.1000000000000005, "0.100000000000001"},    // 0.10000000000000050515... in binary
      {1.0000000000000005, "1"},                    // 1.00000000000000044408...
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value), c.text) << "value " << c.value;
  }
}

TEST(FloatToStr, UsesTheLocaleDecimalSeparator) {
  LocaleGuard guard;
  Locale().DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(12.5), "12,5");
  // The exponent form uses the locale's separator too.
  EXPECT_EQ(FloatToStr(1.5e-7), "1,5E-7");
}

struct FixedCase {
  double value;
  int precision;
  const char* text;
};

TEST(FloatToFixed, RoundsToTheGivenDigitsAfterThePoint) {
  // Zeros are kept up to the precision, no separator is written at precision 0, and large values
  // never switch to an exponent. The tie 0.125 gives "0.12" here, whereas FloatToStr sends its
  // ties away from zero.
  const FixedCase cases[] = {
      {2.5, 3, "2.500"},
      {7, 0, "7"},
      {1234.5678, 2, "1234.57"},
      {-1234.5678, 2, "-1234.57"},
      {2.675, 2, "2.67"},  // 2.67499999... in binary
      {0.125, 2, "0.12"},  // an exact tie goes to the even digit on every target
      {1e20, 0, "100000000000000000000"},
      {0.5, 5, "0.50000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToFixed(c.value, c.precision), c.text)
        << "value " << c.value << " precision " << c.precision;
  }
}

TEST(FloatToFixed, UsesTheLocaleDecimalSeparator) {
  LocaleGuard guard;
  Locale().DecimalSeparator = ',';
  EXPECT_EQ(FloatToFixed(2.5, 3), "2,500");
}

// The value counts only in rows with ok set; the zeros in the others are not compared.
struct IntCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(TryStrToInt, AcceptsSignedDecimalAndHexadecimalWithinRange) {
  // The sign stands before the hexadecimal prefix, so "-$10" is -16. Hexadecimal is read as a
  // magnitude, not a bit pattern: "$80000000" is 2147483648, which is too large, and does not wrap
  // to a negative number. Blanks are accepted in front but not behind.
  const IntCase cases[] = {
      {"42", true, 42},
      {"  42", true, 42},
      {"+7", true, 7},
      {"-7", true, -7},
      {"007", true, 7},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"0X1F", true, 31},
      {"-$10", true, -16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {"$7FFFFFFF", true, 2147483647},
      {"42 ", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"- 1", false, 0},
      {"1.5", false, 0},
      {"abc", false, 0},
      {"$G", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$80000000", false, 0},
  };
  for (const auto& c : cases) {
    // No row expects -123, so a call that reports success without storing a result fails the value
    // check.
    int32_t v = -123;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
  EXPECT_EQ(StrToIntDef("x", 5), 5);
  EXPECT_EQ(StrToIntDef("-61", 5), -61);
}

TEST(TryStrToInt64, CoversTheWholeSixtyFourBitRange) {
  int64_t v = 0;
  EXPECT_TRUE(TryStrToInt64("9223372036854775807", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::max());
  // Works because digits are accumulated as a negative number; the positive magnitude
  // 9223372036854775808 would not fit.
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
  EXPECT_FALSE(TryStrToInt64("-9223372036854775809", v));
  // Lies above the 32-bit range, so narrowing on the way would show.
  EXPECT_TRUE(TryStrToInt64("3000000000", v));
  EXPECT_EQ(v, 3000000000LL);
}

struct FloatCase {
  const char* text;
  bool ok;
  double value;
};

TEST(TryStrToFloat, AcceptsDecimalNumbersWithBlanksAroundThem) {
  // "1e-400" and "1e400" are both out of range for a double; the decimal order, -399 against 401,
  // decides between zero and failure. "inf" and "nan" fail for want of a digit, and "0x10" because
  // parsing stops at the x.
  const FloatCase cases[] = {
      {"12.5", true, 12.5}, {"  12.5  ", true, 12.5},
      {"-7", true, -7},     {"+3", true, 3},
      {".5", true, 0.5},    {"5.", true, 5},
      {"1e3", true, 1000},  {"1E-3", true, 0.001},
      {"1e+3", true, 1000}, {"-2.5E2", true, -250},
      {"0.1", true, 0.1},   {"1e-400", true, 0},  // underflow reads as zero
      {"", false, 0},       {"   ", false, 0},
      {".", false, 0},      {"-", false, 0},
      {"1.2.3", false, 0},  {"1,5", false, 0},
      {"inf", false, 0},    {"nan", false, 0},
      {"1e", false, 0},     {"1e+", false, 0},
      {"e5", false, 0},     {"0x10", false, 0},
      {"$10", false, 0},    {"12abc", false, 0},
      {"1 2", false, 0},    {"1e400", false, 0},
  };
  for (const auto& c : cases) {
    double v = -123;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      // The comparison is exact, so the parser must give the same double as the compiler does for
      // the literal.
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
  EXPECT_EQ(StrToFloatDef("x", 1.5), 1.5);
}

TEST(TryStrToFloat, TakesOnlyTheLocaleDecimalSeparator) {
  LocaleGuard guard;
  Locale().DecimalSeparator = ',';
  double v = 0;
  // The comma is turned into a point in a copy before conversion, while a point in the input now
  // ends the number and leaves text over.
  EXPECT_TRUE(TryStrToFloat("1,5", v));
  EXPECT_EQ(v, 1.5);
  EXPECT_FALSE(TryStrToFloat("1.5", v));
}

TEST(TryRoundHalfEven, SendsHalvesToTheEvenNeighbour) {
  // -2.5 has floor -3, which is odd, so it moves up to -2; -3.5 has floor -4, which is even and
  // stays. 0.49999999999999994 catches rounding by adding 0.5, where the sum itself rounds to 1.
  const struct {
    double value;
    int64_t rounded;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.5, 2},
      {2.4, 2},
      {2.6, 3},
      {-2.6, -3},
      {0.49999999999999994, 0},
      {1e18, 1000000000000000000LL},
      {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) {
    int64_t v = 0;
    EXPECT_TRUE(TryRoundHalfEven(c.value, v)) << c.value;
    EXPECT_EQ(v, c.rounded) << c.value;
  }
  int64_t v = 0;
  EXPECT_FALSE(TryRoundHalfEven(std::nan(""), v));
  EXPECT_FALSE(TryRoundHalfEven(std::numeric_limits<double>::infinity(), v));
  // The range is lopsided: -2^63 fits and is accepted above, but 2^63 is one past the largest
  // value. Converting it to int64_t would be undefined, so the limit is tested before the cast.
  EXPECT_FALSE(TryRoundHalfEven(9223372036854775808.0, v));
  EXPECT_FALSE(TryRoundHalfEven(-1e19, v));
}

}  // namespace
}  // namespace zelk
