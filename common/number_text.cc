#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/byte_text.h"

namespace zelk {

LocaleSettings& Locale() {
  static LocaleSettings settings;
  return settings;
}

namespace {

// Leading blanks, sign, then decimal digits or "$"/"0x" hexadecimal, nothing after.
// The magnitude is accumulated negatively so the most negative value fits.
bool ParseInteger(std::string_view s, int64_t min, int64_t max, int64_t& out) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == n) return false;
  const int64_t limit = negative ? min : -max;  // both <= 0
  int64_t acc = 0;
  for (; i < n; ++i) {
    const int d = base == 16 ? HexDigitValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return false;
    if (acc < (limit + d) / base) return false;
    acc = acc * base - d;
    if (acc < limit) return false;
  }
  out = negative ? acc : -acc;
  return true;
}

}  // namespace

bool TryStrToInt64(std::string_view s, int64_t& out) {
  return ParseInteger(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                      out);
}

bool TryStrToInt(std::string_view s, int32_t& out) {
  int64_t v = 0;
  if (!ParseInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                    v)) {
    return false;
  }
  out = static_cast<int32_t>(v);
  return true;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToFloat(std::string_view s, double& out) {
  const char sep = Locale().DecimalSeparator;
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;

  // Validate the grammar ourselves and hand from_chars a plain "digits.digitsEexp" text:
  // it is locale-independent and correctly rounded, but would also take "inf", "nan" and
  // a separator other than the locale's.
  bool negative = false;
  size_t i = b;
  if (i < e && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const size_t start = i;
  int digits = 0;
  int leadingIntDigits = 0;  // significant digits before the separator
  bool seenNonZero = false;
  bool seenSep = false;
  int zerosAfterSep = 0;  // zeros between the separator and the first significant digit
  for (; i < e; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (c != '0') seenNonZero = true;
      if (!seenSep && seenNonZero) ++leadingIntDigits;
      if (seenSep && !seenNonZero) ++zerosAfterSep;
    } else if (c == sep && !seenSep) {
      seenSep = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  const size_t mantissaEnd = i;
  int64_t exponent = 0;
  bool hasExponent = false;
  size_t expDigits = 0;
  bool expNegative = false;
  if (i < e && (s[i] == 'e' || s[i] == 'E')) {
    hasExponent = true;
    ++i;
    if (i < e && (s[i] == '+' || s[i] == '-')) {
      expNegative = s[i] == '-';
      ++i;
    }
    expDigits = i;
    for (; i < e && s[i] >= '0' && s[i] <= '9'; ++i)
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    if (i == expDigits) return false;
    if (expNegative) exponent = -exponent;
  }
  if (i != e) return false;

  // The text itself when it is that plain form already (the usual case), else a copy in it.
  std::string plain;
  const char* first = s.data() + start;
  const char* last = s.data() + e;
  const bool direct = sep == '.' && (!hasExponent || expDigits == mantissaEnd + 1 ||
                                     (expNegative && expDigits == mantissaEnd + 2));
  if (!direct) {
    plain.reserve(e - start);
    for (size_t k = start; k < mantissaEnd; ++k) plain += s[k] == sep ? '.' : s[k];
    if (hasExponent) {
      plain += 'e';
      if (expNegative) plain += '-';
      plain.append(s.data() + expDigits, e - expDigits);
    }
    first = plain.data();
    last = plain.data() + plain.size();
  }
  double v = 0;
  const auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc() || r.ptr != last) {
    if (r.ec != std::errc::result_out_of_range) return false;
    // Out of range: an overflow is no number, an underflow is zero.
    const int64_t order =
        seenNonZero ? (leadingIntDigits > 0 ? leadingIntDigits : -zerosAfterSep) + exponent : 0;
    if (order > 0) return false;
    v = 0;
  }
  out = negative ? -v : v;
  return true;
}

double StrToFloatDef(std::string_view s, double def) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : def;
}

bool TryRoundHalfEven(double v, int64_t& out) {
  if (std::isnan(v)) return false;
  double r = std::floor(v);
  const double diff = v - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  // 2^63 is exact in a double; anything at or above it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(r >= -kLimit && r < kLimit)) return false;
  out = static_cast<int64_t>(r);
  return true;
}

namespace {

// The significant digits and decimal exponent of a finite, non-zero v.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// v with `count` significant digits, rounded to nearest, an exact tie to the even digit
// (the exact value with kExactDigits).
DecimalDigits Scientific(double v, int count) {
  // 767 significant digits hold the exact value of every double.
  char buf[800];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, count - 1);
  DecimalDigits d;
  const char* p = buf;
  d.negative = *p == '-';
  if (d.negative) ++p;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits += *p;
  }
  const char* e = p + 1;
  if (e < r.ptr && *e == '+') ++e;  // from_chars takes a "-" but no "+"
  std::from_chars(e, r.ptr, d.exponent);
  return d;
}

constexpr int kGeneralDigits = 15;
constexpr int kExactDigits = 767;

// The general number text rounds to nearest with an exact tie going away from zero, where
// to_chars sends it to the even digit. Two more digits, rounded, tell the side of the half
// unless they read 50; then the exact value decides.
DecimalDigits GeneralDigits(double v) {
  DecimalDigits d = Scientific(v, kGeneralDigits + 2);
  if (d.digits[kGeneralDigits] == '5' && d.digits[kGeneralDigits + 1] == '0') {
    d = Scientific(v, kExactDigits);
  }
  const bool up = d.digits[kGeneralDigits] >= '5';
  d.digits.resize(kGeneralDigits);
  if (up) {
    size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i > 0) {
      ++d.digits[i - 1];
    } else {
      d.digits.insert(0, 1, '1');
      d.digits.pop_back();
      ++d.exponent;
    }
  }
  return d;
}

}  // namespace

std::string FloatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (v == 0) return "0";

  DecimalDigits d = GeneralDigits(v);
  const bool negative = d.negative;
  std::string& digits = d.digits;
  const int exponent = d.exponent;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const char sep = Locale().DecimalSeparator;
  std::string text = negative ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    text += digits[0];
    if (digits.size() > 1) {
      text += sep;
      text.append(digits, 1, std::string::npos);
    }
    text += 'E';
    text += std::to_string(exponent);
  } else if (exponent >= 0) {
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      text += digits;
      text.append(intDigits - digits.size(), '0');
    } else {
      text.append(digits, 0, intDigits);
      text += sep;
      text.append(digits, intDigits, std::string::npos);
    }
  } else {
    text += '0';
    text += sep;
    text.append(static_cast<size_t>(-exponent - 1), '0');
    text += digits;
  }
  return text;
}

std::string FloatToFixed(double v, int precision) {
  if (precision < 0) precision = 0;
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  // The largest double has 309 integer digits.
  std::string text(330 + static_cast<size_t>(precision), '\0');
  const auto r =
      std::to_chars(&text[0], &text[0] + text.size(), v, std::chars_format::fixed, precision);
  text.resize(static_cast<size_t>(r.ptr - text.data()));
  const char sep = Locale().DecimalSeparator;
  if (sep != '.') {
    const size_t dot = text.find('.');
    if (dot != std::string::npos) text[dot] = sep;
  }
  return text;
}

}  // namespace zelk
