// Fuzzes the date patterns on a fixed clock: the input's first line is the pattern, formatted
// at a few fixed moments and at the date-time made of the input's first eight bytes; further
// lines replace the locale's short date and long time formats. The same bytes also give the
// parts of a date-time that must decode to what was encoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/date_time.h"
#include "common/number_text.h"

namespace {

using namespace zelk;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Line(const std::string& text, size_t& at) {
  const size_t end = text.find('\n', at);
  const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  at = end == std::string::npos ? text.size() : end + 1;
  return line;
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Years 1..9999, the range the platform's date-times cover.
void CheckRoundTrip(const uint8_t* b) {
  const int year = 1 + (b[0] | b[1] << 8) % 9999;
  const int month = 1 + b[2] % 12;
  const int day = 1 + b[3] % DaysInMonth(year, month);
  const int hour = b[4] % 24, minute = b[5] % 60, second = b[6] % 60;
  const int ms = (b[7] | b[0] << 8) % 1000;
  const double dt = EncodeDateTime(year, month, day, hour, minute, second, ms);
  const DateTimeParts p = DecodeDateTime(dt);
  Check(p.Year == year && p.Month == month && p.Day == day);
  Check(p.Hour == hour && p.Minute == minute && p.Second == second && p.Millisecond == ms);
  Check(p.DayOfWeek >= 1 && p.DayOfWeek <= 7);
  const DateTimeParts next = DecodeDateTime(dt + 1);
  Check(next.DayOfWeek == p.DayOfWeek % 7 + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  const std::string pattern = Line(text, at);
  const LocaleSettings saved = Locale();
  if (at < text.size()) Locale().ShortDateFormat = Line(text, at);
  if (at < text.size()) Locale().LongTimeFormat = Line(text, at);

  const double kMoments[] = {
      EncodeDateTime(2024, 1, 31, 9, 5, 3, 7),
      EncodeDateTime(2000, 2, 29, 0, 0, 0, 0),
      EncodeDateTime(1999, 12, 31, 23, 59, 59, 999),
      EncodeDateTime(2024, 6, 1, 12, 0, 0, 0),
      EncodeDateTime(1, 1, 1, 0, 0, 0, 0),
      EncodeDateTime(9999, 12, 31, 13, 30, 0, 500),
      0.0,
  };
  for (double moment : kMoments) {
    const std::string once = FormatDateTime(pattern, moment);
    Check(FormatDateTime(pattern, moment) == once);
  }
  if (size >= 8) {
    double raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    (void)FormatDateTime(pattern, raw);
    (void)DateTimeToStr(raw);
    CheckRoundTrip(data);
  }
  Locale() = saved;
  return 0;
}
