/*
 * Pins the time and date conversions with tables of accepted and refused text and with dates at
 * the edges of months and years, then runs an EntryClock to see which dates stamps around midnight
 * get.
 */
#include "tools/log_time.h"

#include <gtest/gtest.h>

#include "tools/log_entries.h"

namespace zelk::log_tool {
namespace {

// A refused stamp must give -1 rather than a partial time. The bad lines include an hour of 24, a
// comma for the point and a one-digit hour.
TEST(LogTimeTest, ReadsOnlyAWholeStamp) {
  struct Case {
    const char* line;
    int32_t ms;
  } cases[] = {
      {"09:05:03.007-->abc", ((9 * 60 + 5) * 60 + 3) * 1000 + 7},
      {"23:59:59.999-->", kDayMs - 1},
      {"00:00:00.000-->x", 0},
      {"24:00:00.000-->x", -1},
      {"09:60:00.000-->x", -1},
      {"09:05:03.007->x", -1},
      {"09:05:03,007-->x", -1},
      {"9:05:03.007-->x", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(StampTime(c.line), c.ms) << c.line;
}

TEST(LogTimeTest, CountsDaysAcrossMonthsYearsAndLeapDays) {
  // The round trip takes in 20000229, a leap day in a century year, and 21000301, which follows
  // February 28 because 2100 has no leap day.
  for (int32_t date : {19700101, 20000229, 20231231, 20240101, 20240229, 20240301, 21000301}) {
    EXPECT_EQ(DateOfDay(DayNumber(date)), date);
  }
  EXPECT_EQ(DayNumber(19700101), 0);
  EXPECT_EQ(PreviousDate(20240301), 20240229);
  EXPECT_EQ(PreviousDate(20240101), 20231231);
  EXPECT_EQ(MomentText(Timeline(20240131, 5), true), "2024-01-31 00:00:00.005");
}

TEST(LogTimeTest, ReadsTimesOfDayAndDatesOfTheCommandLine) {
  struct Case {
    const char* text;
    bool ok;
    int32_t ms;
    int32_t span;
  } times[] = {
      {"09:30", true, 9 * 3600000 + 30 * 60000, 60000},
      {"09:30:15", true, 9 * 3600000 + 30 * 60000 + 15000, 1000},
      {"09:30:15.250", true, 9 * 3600000 + 30 * 60000 + 15250, 1},
      {"9:30", false, 0, 0},
      {"09:30:1", false, 0, 0},
      {"25:00", false, 0, 0},
      {"09:30:15.25", false, 0, 0},
  };
  for (const Case& c : times) {
    int32_t ms = 0, span = 0;
    EXPECT_EQ(ParseTimeOfDay(c.text, ms, span), c.ok) << c.text;
    // ms and span mean nothing after a refusal, so they are compared for accepted text alone.
    if (!c.ok) continue;
    EXPECT_EQ(ms, c.ms) << c.text;
    EXPECT_EQ(span, c.span) << c.text;
  }
  int32_t date = 0;
  EXPECT_TRUE(ParseDate("2024-02-29", date));
  EXPECT_EQ(date, 20240229);
  EXPECT_TRUE(ParseDate("20240131", date));
  EXPECT_FALSE(ParseDate("2023-02-29", date));
  EXPECT_FALSE(ParseDate("2024-1-31", date));
}

TEST(LogTimeTest, AnEntryStampedJustBeforeMidnightAtTheHeadOfADaysFileIsTheDayBefore) {
  auto source = MakeSource("20240201app_.log");
  // One clock serves all the calls below, so their order is part of the test.
  EntryClock clock;
  auto place = [&](const std::string& text, int64_t number) {
    LogLine l;
    l.bytes = text;
    l.source = source;
    l.number = number;
    return clock.Place(l);
  };
  EXPECT_EQ(place("23:59:59.950-->queued before midnight", 1).date, 20240131);
  EXPECT_EQ(place("more of it", 2).date, 20240131);  // continues the entry
  EXPECT_FALSE(place("more of it", 2).head);
  EXPECT_EQ(place("00:00:00.020-->after", 3).date, 20240201);
  // Later in the file, a late stamp is that day's own.
  EXPECT_EQ(place("23:59:30.000-->late", 4).date, 20240201);
  const EntryLine before = place("23:59:59.990-->x", 1);
  const EntryLine after = place("00:00:00.010-->y", 2);
  // 10 ms before midnight plus 10 ms after it; dated to the same day, the two would differ by
  // -86399980.
  EXPECT_EQ(after.time - before.time, 20);
}

}  // namespace
}  // namespace zelk::log_tool
