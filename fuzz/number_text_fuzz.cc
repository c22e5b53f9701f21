// Fuzzes the number texts: the input read as a number by every parser (which must agree
// with each other), and the general number format's round trip for what parses and for the
// double made of the input's first eight bytes: its text reads back as a number whose text
// is the same, close to the value, with "." and with "," as the decimal separator.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "common/number_text.h"

namespace {

using namespace zelk;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Within what 15 significant digits keep of v.
bool Close(double v, double back) {
  return std::fabs(back - v) <= std::fabs(v) * 1e-14 + std::numeric_limits<double>::denorm_min();
}

void CheckGeneral(double v) {
  const std::string text = FloatToStr(v);
  if (std::isnan(v)) return Check(text == "NAN");
  if (std::isinf(v)) return Check(text == (v < 0 ? "-INF" : "INF"));
  double back = 0;
  if (!TryStrToFloat(text, back)) {
    // Only the largest doubles round up past the range at 15 digits.
    return Check(std::fabs(v) > 1.797693134862e308);
  }
  Check(Close(v, back));
  Check(FloatToStr(back) == text);

  for (int precision : {0, 2, 6}) {
    const std::string fixed = FloatToFixed(v, precision);
    double f = 0;
    Check(TryStrToFloat(fixed, f));
    Check(std::fabs(f - v) <= 0.5 * std::pow(10.0, -precision) + std::fabs(v) * 1e-15);
  }
  int64_t rounded = 0;
  if (TryRoundHalfEven(v, rounded)) Check(std::fabs(static_cast<double>(rounded) - v) <= 0.5);
}

void CheckIntegers(const std::string& text) {
  int64_t wide = 0;
  int32_t narrow = 0;
  const bool wideOk = TryStrToInt64(text, wide);
  const bool narrowOk = TryStrToInt(text, narrow);
  const bool fits = wideOk && wide >= std::numeric_limits<int32_t>::min() &&
                    wide <= std::numeric_limits<int32_t>::max();
  Check(narrowOk == fits);
  if (narrowOk) Check(narrow == wide);
  Check(StrToIntDef(text, -7) == (narrowOk ? narrow : -7));
  double v = 0;
  // A whole number in decimal is a number too.
  if (wideOk && text.find_first_of("$xX") == std::string::npos) Check(TryStrToFloat(text, v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  double raw = 0;
  if (size >= sizeof raw) std::memcpy(&raw, data, sizeof raw);

  for (char separator : {'.', ','}) {
    Locale().DecimalSeparator = separator;
    CheckIntegers(text);
    double v = 0;
    if (TryStrToFloat(text, v)) CheckGeneral(v);
    CheckGeneral(raw);
  }
  Locale().DecimalSeparator = '.';
  return 0;
}
