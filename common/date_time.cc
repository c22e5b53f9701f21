#include "common/date_time.h"

#include <cmath>

#include "platform/platform.h"

namespace zelk {

namespace {

int64_t DaysFromCivil(int y, int m, int d) {
  // Howard Hinnant's algorithm, days since 1970-01-01.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr int64_t kUnixOffset = 25569;
}  // namespace

double Now() { return platform::NowDateTime(); }

DateTimeParts DecodeDateTime(double dt) {
  DateTimeParts p;
  // Whole milliseconds, rounded, as the platform's decoder does.
  double msTotal = std::floor(dt * 86400000.0 + 0.5);
  if (!std::isfinite(msTotal)) return p;
  int64_t ms = static_cast<int64_t>(msTotal);
  int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  int64_t inDay = ms - days * 86400000;
  CivilFromDays(days - kUnixOffset, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(inDay / 3600000);
  p.Minute = static_cast<int>(inDay / 60000 % 60);
  p.Second = static_cast<int>(inDay / 1000 % 60);
  p.Millisecond = static_cast<int>(inDay % 1000);
  // 1899-12-30 was a Saturday.
  int64_t w = (days % 7 + 7) % 7;  // 0 = Saturday
  p.DayOfWeek = static_cast<int>((w + 6) % 7 + 1);
  return p;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  int64_t days = DaysFromCivil(year, month, day) + kUnixOffset;
  double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
  return static_cast<double>(days) + frac;
}

}  // namespace zelk
