/*
 * Converts between log stamps, calendar dates and the day counts behind the millisecond timeline.
 * The readers take text through Digits, which accepts nothing but a run of decimal digits of the
 * given length, and then check the ranges. Dates are YYYYMMDD integers; PreviousDate steps back
 * through DayNumber and DateOfDay, and MomentText prints a date through DateOfDay. DayNumber does
 * not check its date, so callers must pass a real one.
 */
#include "tools/log_time.h"

#include <cstdio>

namespace zelk::log_tool {

namespace {

// A text that is too short leaves value unset, so callers must test the result before using it.
// Signs and blanks are refused.
bool Digits(const std::string& s, size_t at, size_t n, int32_t& value) {
  if (at + n > s.size()) return false;
  value = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// month must be 1 to 12, as it indexes kDays. 2000 is a leap year, 1900 is not.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

int32_t StampTime(const std::string& line) {
  // The length test must come first: the fixed positions below are read without further checks.
  if (line.size() < kStampSize || line.compare(12, 3, "-->") != 0) return -1;
  if (line[2] != ':' || line[5] != ':' || line[8] != '.') return -1;
  int32_t h, m, s, z;
  if (!Digits(line, 0, 2, h) || !Digits(line, 3, 2, m) || !Digits(line, 6, 2, s) ||
      !Digits(line, 9, 3, z) || h > 23 || m > 59 || s > 59)
    return -1;
  return ((h * 60 + m) * 60 + s) * 1000 + z;
}

// Civil-calendar day counts (proleptic Gregorian).
int64_t DayNumber(int32_t date) {
  int64_t y = date / 10000;
  const int64_t m = date / 100 % 100, d = date % 100;
  // The year is counted from March, so a leap day falls at its end: 20240301 gives y 2024, doy 0,
  // doe 8766 and day 19783.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int32_t DateOfDay(int64_t day) {
  day += 719468;
  const int64_t era = (day >= 0 ? day : day - 146096) / 146097;
  const int64_t doe = day - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  const int64_t y = yoe + era * 400 + (m <= 2);
  return static_cast<int32_t>(y * 10000 + m * 100 + d);
}

int32_t PreviousDate(int32_t date) { return DateOfDay(DayNumber(date) - 1); }

std::string TimeOfDayText(int32_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return buf;
}

std::string MomentText(int64_t timeline, bool dated) {
  int64_t day = timeline / kDayMs;
  int32_t ms = static_cast<int32_t>(timeline % kDayMs);
  // Division truncates toward zero, so timeline -1 gives day 0 and ms -1; this step makes it
  // 23:59:59.999 of the day before.
  if (ms < 0) {
    ms += kDayMs;
    --day;
  }
  if (!dated) return TimeOfDayText(ms);
  const int32_t date = DateOfDay(day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d ", date / 10000, date / 100 % 100, date % 100);
  return buf + TimeOfDayText(ms);
}

bool ParseTimeOfDay(const std::string& text, int32_t& ms, int32_t& span) {
  int32_t h, m, s = 0, z = 0;
  if (!Digits(text, 0, 2, h) || text.size() < 5 || text[2] != ':' || !Digits(text, 3, 2, m))
    return false;
  // span shrinks as finer parts are found; "09:30" keeps 60000, with ms 34200000.
  span = 60000;
  if (text.size() > 5) {
    if (text.size() < 8 || text[5] != ':' || !Digits(text, 6, 2, s)) return false;
    span = 1000;
    if (text.size() > 8) {
      if (text.size() != 12 || text[8] != '.' || !Digits(text, 9, 3, z)) return false;
      span = 1;
    }
  }
  if (h > 23 || m > 59 || s > 59) return false;
  ms = ((h * 60 + m) * 60 + s) * 1000 + z;
  return true;
}

bool ParseDate(const std::string& text, int32_t& date) {
  int32_t y, m, d;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    if (!Digits(text, 0, 4, y) || !Digits(text, 5, 2, m) || !Digits(text, 8, 2, d)) return false;
  } else if (text.size() == 8) {
    if (!Digits(text, 0, 4, y) || !Digits(text, 4, 2, m) || !Digits(text, 6, 2, d)) return false;
  } else {
    return false;
  }
  // The month is tested before DaysInMonth uses it as an index.
  if (y < 1900 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  date = y * 10000 + m * 100 + d;
  return true;
}

}  // namespace zelk::log_tool
