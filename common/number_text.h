// Number and locale behaviours shared by packs, rules and answers, identical on both
// targets: integer and floating-point parsing, rounding half to even, the general number
// text (at most 15 significant digits), fixed-point text, and the process-wide locale.
// Thread-safety: pure functions; Locale() is written only during start-up or by tests.
//
//   FloatToStr(0.1 + 0.2) == "0.3";  FloatToStr(1e20) == "1E20";  FloatToStr(1.5e-7) == "1.5E-7"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelk {

struct LocaleSettings {
  char DecimalSeparator = '.';
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy-mm-dd";
  std::string LongTimeFormat = "hh:nn:ss";
};
LocaleSettings& Locale();

// Whole number: leading blanks, optional sign, decimal digits or "$"/"0x" hexadecimal, no
// trailing blanks. False on anything else or when the value does not fit the target type.
bool TryStrToInt(std::string_view s, int32_t& out);
bool TryStrToInt64(std::string_view s, int64_t& out);
int32_t StrToIntDef(std::string_view s, int32_t def);

// Decimal floating-point number with the locale's decimal separator, optional exponent,
// leading and trailing blanks allowed. False on anything else.
bool TryStrToFloat(std::string_view s, double& out);
double StrToFloatDef(std::string_view s, double def);

// Nearest 64-bit integer, halves to the even neighbour; false when out of range or NaN.
bool TryRoundHalfEven(double v, int64_t& out);

// Shortest text with at most 15 significant digits, no trailing zeros or point, exponent
// form (1E20, 1.5E-7) with more than 15 integer digits or magnitude below 0.00001. Rounded to
// nearest; a value exactly halfway goes away from zero (100000000000000.5 gives
// "100000000000001"), as the counter and the host expect.
std::string FloatToStr(double v);
// "%.*f" with the locale's decimal separator.
std::string FloatToFixed(double v, int precision);

}  // namespace zelk
