// Times of the library's log: the "hh:mm:ss.zzz-->" stamp that starts every entry, dates
// from file names, and one timeline of milliseconds across days for ranges and durations.
// Thread-safety: pure functions.
//
//   int32_t ms = StampTime("09:05:03.007-->abc");   // 32703007; -1 for a line without stamp
//   int64_t t = Timeline(20240131, ms);
#pragma once

#include <cstdint>
#include <string>

namespace zelk::log_tool {

constexpr size_t kStampSize = 15;  // "hh:mm:ss.zzz-->"
constexpr int32_t kDayMs = 86400000;

// Milliseconds of the day of the stamp at the start of line, or -1 when it has none.
int32_t StampTime(const std::string& line);

// Days since 1970-01-01 of a YYYYMMDD date, and back.
int64_t DayNumber(int32_t date);
int32_t DateOfDay(int64_t day);
int32_t PreviousDate(int32_t date);

// Milliseconds since 1970-01-01 of a moment of the day; a date of 0 (unknown) counts as that
// first day, so times of undated files compare by time of day.
inline int64_t Timeline(int32_t date, int32_t ms) {
  return (date ? DayNumber(date) : 0) * kDayMs + ms;
}

// "hh:mm:ss.zzz"
std::string TimeOfDayText(int32_t ms);
// "YYYY-MM-DD hh:mm:ss.zzz", or the time of day alone for a moment of unknown date.
std::string MomentText(int64_t timeline, bool dated);

// Reads "hh:mm", "hh:mm:ss" or "hh:mm:ss.zzz" into milliseconds of the day (the first
// moment it names) and the length of what it names in ms (60000, 1000 or 1); false when it
// is none of those.
bool ParseTimeOfDay(const std::string& text, int32_t& ms, int32_t& span);
// Reads "YYYY-MM-DD" or "YYYYMMDD"; false for anything else or an impossible date.
bool ParseDate(const std::string& text, int32_t& date);

}  // namespace zelk::log_tool
