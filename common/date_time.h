// Local date-time as the system computes with it: days since 1899-12-30, the time of day as
// the fraction. Decoding, encoding and the format letters of the request rules' date pattern.
// Thread-safety: pure functions (the locale is read, Locale() of number_text.h).
//
//   FormatDateTime("yyyymmdd", Now()) == "20240131"
#pragma once

#include <cstdint>
#include <string>

namespace zelk {

struct DateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int DayOfWeek = 7;  // 1 = Sunday .. 7 = Saturday
};

double Now();  // the platform's local date-time
DateTimeParts DecodeDateTime(double dt);
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms);

// The platform's date-time format letters (case-insensitive): y/yy/yyyy, m/mm/mmm/mmmm
// (minutes after h/hh), d/dd/ddd/dddd, h/hh, n/nn, s/ss, z/zzz, am/pm, a/p, ampm, quoted
// text, "/" and ":" as the locale's separators, "c" for the default text; other characters
// copied. An empty pattern gives the default text (short date, then long time unless the
// time is midnight).
std::string FormatDateTime(const std::string& pattern, double dt);
std::string DateTimeToStr(double dt);
// The letters of pattern that FormatDateTime copies as they are instead of reading them as
// format letters (outside quotes), each once, in the order met; "" when there are none.
std::string UnknownDateLetters(const std::string& pattern);

}  // namespace zelk
