/*
 * Checks decoding and the pattern language on fixed date-times. ExpectAll runs a list of patterns
 * against one moment and names the pattern that failed. The shared morning has one-digit fields,
 * which show the padding, and the shared afternoon shows the twelve-hour forms. The locale is
 * common to the whole process, so the tests that change it hold a LocaleRestore.
 */
#include "common/date_time.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/number_text.h"

namespace zelk {
namespace {

struct Case {
  std::string pattern;
  std::string expected;
};

void ExpectAll(double dt, const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, dt), c.expected) << c.pattern;
}

// Friday 2024-01-05 09:07:03.045.
const double kMorning = EncodeDateTime(2024, 1, 5, 9, 7, 3, 45);
// Sunday 2024-03-17 15:04:05.006.
const double kAfternoon = EncodeDateTime(2024, 3, 17, 15, 4, 5, 6);

// Restores the process-wide locale a test changed.
class LocaleRestore {
 public:
  // Must be built before the first change, since it saves the settings as they are at that moment.
  LocaleRestore() : saved_(Locale()) {}
  // Runs on every way out of the test body, an early return after a fatal assertion included, so
  // later tests see the old settings.
  ~LocaleRestore() { Locale() = saved_; }

 private:
  LocaleSettings saved_;
};

TEST(DecodeDateTime, GivesTheZeroDateBeyondTheMillisecondCount) {
  // 1.1e11 days are about 9.5e18 ms, just past the limit of 9.2e18 in DecodeDateTime; the other
  // values are far beyond it or no number at all.
  for (double dt : {1e300, -1e300, 1.1e11, std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::quiet_NaN()}) {
    const DateTimeParts p = DecodeDateTime(dt);
    EXPECT_EQ(p.Year, 1899) << dt;
    EXPECT_EQ(p.Month, 12) << dt;
    EXPECT_EQ(p.Day, 30) << dt;
    EXPECT_EQ(p.Hour, 0) << dt;
    EXPECT_EQ(FormatDateTime("yyyymmdd", dt), "18991230") << dt;
  }
  // 1.0e11 days are 8.64e18 ms, still below the limit, and come to some 273.8 million years.
  EXPECT_GT(DecodeDateTime(1.0e11).Year, 270000000);  // still inside the count
}

TEST(FormatDateTime, WritesNumericLettersWithTheirWidths) {
  // A single letter is not padded, and letters beyond the widest form add no digits: "zzzz" stays
  // 045 and "hhh" stays 09. Three y already give the full year.
  ExpectAll(kMorning, {
                          {"yyyymmdd", "20240105"},
                          {"hhnnss", "090703"},
                          {"yyyy-mm-dd hh:nn:ss.zzz", "2024-01-05 09:07:03.045"},
                          {"YYYYMMDD", "20240105"},
                          {"HHNNSS", "090703"},
                          {"y", "24"},
                          {"yy", "24"},
                          {"yyy", "2024"},
                          {"m/d", "1-5"},
                          {"h:n:s.z", "9:7:3.45"},
                          {"zzzz", "045"},
                          {"hhhnnnsss", "090703"},
                      });
}

TEST(FormatDateTime, ReadsMAfterAnHourAsMinutes) {
  // Blanks, signs and quoted text between h and m keep the minutes reading. In "hh:mm:ss yyyy-mm"
  // the s and y come between, so the last mm is the month.
  ExpectAll(kMorning, {
                          {"hh:mm", "09:07"},
                          {"h mm", "9 07"},
                          {"hh'h'mm", "09h07"},
                          {"mm", "01"},
                          {"hh dd mm", "09 05 01"},  // another letter in between: month
                          {"hh:mm:ss yyyy-mm", "09:07:03 2024-01"},
                      });
}

TEST(FormatDateTime, WritesEnglishMonthAndDayNames) {
  // The letters aaa and aaaa name the day just as ddd and dddd do.
  ExpectAll(kMorning, {{"mmm mmmm", "Jan January"},
                       {"ddd dddd", "Fri Friday"},
                       {"aaa aaaa", "Fri Friday"},
                       {"MMMMM", "January"}});
  ExpectAll(kAfternoon,
            {{"ddd, d mmm yyyy", "Sun, 17 Mar 2024"}, {"dddd", "Sunday"}, {"mmmm", "March"}});
}

TEST(FormatDateTime, AmPmMarkersKeepTheirCaseAndSwitchToTwelveHours) {
  ExpectAll(kAfternoon, {
                            {"hh:nn am/pm", "03:04 pm"},
                            {"hh:nn AM/PM", "03:04 PM"},
                            {"h a/p", "3 p"},
                            {"h A/P", "3 P"},
                            {"h ampm", "3 PM"},
                            {"h AmPm", "3 PM"},
                            {"hh", "15"},
                            {"am/pm hh", "pm 03"},       // a marker before the hour counts too
                            {"hh 'am/pm'", "15 am/pm"},  // quoted: no marker
                            {"hh aaa", "15 Sun"},        // day names are no marker
                        });
  ExpectAll(kMorning, {{"hh am/pm", "09 am"}, {"h ampm", "9 AM"}, {"a", "a"}});
  // Hours 0 and 12 are both written 12, and only the marker tells them apart; without a marker
  // midnight is 00.
  ExpectAll(EncodeDateTime(2024, 1, 5, 0, 30, 0, 0), {{"h am/pm", "12 am"}, {"hh", "00"}});
  ExpectAll(EncodeDateTime(2024, 1, 5, 12, 0, 0, 0), {{"h am/pm", "12 pm"}});
}

TEST(FormatDateTime, CopiesQuotedAndOtherText) {
  // In "xyzq" the y gives 24 and the z gives 45, while x and q are copied. In "'it''s'" two quoted
  // pieces meet, so the doubled quote writes nothing.
  ExpectAll(kMorning, {
                          {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
                          {"yyyy'", "2024"},  // an unclosed quote runs to the end
                          {"'it''s'", "its"},
                          {"[yyyy]#", "[2024]#"},
                          {"xyzq", "x2445q"},
                      });
}

TEST(FormatDateTime, CopiesTwoByteCharactersWhole) {
  // GBK 0xB0 0x6D: its second byte is the letter m and must not become the month;
  // 0xB0 0x27 holds a quote that does not end the quoted text.
  ExpectAll(kMorning, {{"yyyy\xB0mdd", "2024\xB0m05"}, {"'\xB0''yyyy", "\xB0'2024"}});
  // Holds only while these characters are two GBK bytes each: of a three-byte UTF-8 form the last
  // byte would pair with the letter after it.
  ExpectAll(kMorning, {{"yyyy年mm月dd日", "2024年01月05日"}});
}

TEST(FormatDateTime, SeparatorsComeFromTheLocale) {
  LocaleRestore restore;
  Locale().DateSeparator = '.';
  Locale().TimeSeparator = '-';
  // A separator inside quotes is plain text and is not replaced by the locale's.
  ExpectAll(kMorning, {{"yyyy/mm/dd hh:nn:ss", "2024.01.05 09-07-03"},
                       {"yyyy'/'mm", "2024/01"},
                       {"hh':'nn", "09:07"}});
  Locale().DateSeparator = '\0';
  ExpectAll(kMorning, {{"yyyy/mm", "202401"}});
}

TEST(FormatDateTime, EmptyPatternGivesShortDateAndLongTime) {
  // These texts rest on the locale's initial short date and long time formats, so a change of
  // those defaults shows up here.
  ExpectAll(kMorning, {{"", "2024-01-05 09:07:03"},
                       {"c", "2024-01-05 09:07:03"},
                       {"ddddd", "2024-01-05"},
                       {"t", "09:07"},
                       {"tt", "09:07:03"}});
  // Milliseconds alone do not count as a time of day.
  ExpectAll(EncodeDateTime(2024, 1, 5, 0, 0, 0, 0), {{"", "2024-01-05"}});
  // The half second is in the date-time but not in the test for midnight, so no time is written.
  ExpectAll(EncodeDateTime(2024, 1, 5, 0, 0, 0, 500), {{"", "2024-01-05"}});
  ExpectAll(EncodeDateTime(2024, 1, 5, 0, 0, 1, 0), {{"", "2024-01-05 00:00:01"}});
  EXPECT_EQ(DateTimeToStr(kMorning), "2024-01-05 09:07:03");
}

TEST(FormatDateTime, FollowsTheLocaleDefaultFormatsWithoutEndlessNesting) {
  LocaleRestore restore;
  Locale().ShortDateFormat = "dd/mm/yyyy";
  Locale().LongTimeFormat = "hh:nn";
  // The "/" in the short date format is itself replaced by the locale's separator, here "-".
  EXPECT_EQ(DateTimeToStr(kMorning), "05-01-2024 09:07");
  Locale().ShortDateFormat = "c";  // names itself
  // The outer c expands the short date format, again c, whose own formats lie too deep and are
  // dropped, leaving one blank. The outer c then adds its blank and the long time.
  EXPECT_EQ(FormatDateTime("c", kMorning), "  09:07");
}

TEST(FormatDateTime, TellsTheLettersItCopiesInsteadOfReading) {
  // The second text is empty when no letter was left over. "hh am/pm" leaves none because the
  // marker is taken whole, while the lone "a" of "hh a" matches no marker or day name and is
  // reported.
  const std::pair<const char*, const char*> cases[] = {
      {"yyyymmdd", ""},     {"YYYY-MM-DD HH:NN:SS.ZZZ", ""},
      {"hhmiss", "i"},      {"yyyymmddhhmmss", ""},  // m after h is minutes
      {"\"at\" hh", ""},    {"hh 'Q'", ""},          // quoted text is copied on purpose
      {"hh am/pm", ""},     {"h a/p", ""},
      {"hh ampm", ""},      {"hh a", "a"},
      {"dd bx b", "bx"},     // each letter once, in order
      {"yyyy\xB0\x41", ""},  // the second byte of a GBK character is no letter
      {"c t tt ddddd", ""},
  };
  for (const auto& [pattern, letters] : cases)
    EXPECT_EQ(UnknownDateLetters(pattern), letters) << pattern;
}

}  // namespace
}  // namespace zelk
