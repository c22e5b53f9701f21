/*
 * Converts between a day-count date-time and calendar fields, and writes a date-time as text by
 * walking a pattern. DateFormatter decodes the number once, when it is built; Run then turns the
 * pattern's letters into output and goes through Append again for the formats the locale supplies.
 * FormatDateTime and UnknownDateLetters share that walk: one keeps the text, the other the letters
 * that had no meaning. The twelve-hour switch and the nesting level last for one formatter, so
 * each call starts afresh.
 */
#include "common/date_time.h"

#include <cmath>
#include <cstdio>

#include "common/number_text.h"
#include "platform/platform.h"

namespace zelk {

namespace {

// Years are counted from March, which puts the leap day last and lets one formula give the month
// starts. For 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
// 135080 - 719468 is 0.
int64_t DaysFromCivil(int y, int m, int d) {
  // Howard Hinnant's algorithm, days since 1970-01-01.
  y -= m <= 2;
  // Integer division cuts toward zero, so a negative year is lowered by 399 first to get the
  // floor; yoe then stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // The same flooring for days: 146097 is the length of 400 years, and doe stays within 0 to
  // 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far, so that the last day of a leap year is not counted into
  // the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March, 0 to 11. The values 10 and 11 are January and February, which belong to the
  // next calendar year, hence the one added to y below.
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
  // Whole milliseconds, rounded, as the platform's decoder does. Beyond the 64-bit count
  // (some 290 million years) there is no date: the zero date-time, as for NaN.
  double msTotal = std::floor(dt * 86400000.0 + 0.5);
  // Written as a negated "less than" because NaN fails every comparison and so returns here too.
  // The cast below is undefined for NaN and for numbers outside the 64-bit range.
  if (!(std::fabs(msTotal) < 9.2e18)) return p;
  int64_t ms = static_cast<int64_t>(msTotal);
  // Floors, so inDay is not negative before 1899-12-30 either: -0.25 is -21600000 ms, which gives
  // day -1 and 64800000 ms, that is 18:00 on 1899-12-29.
  int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  int64_t inDay = ms - days * 86400000;
  CivilFromDays(days - kUnixOffset, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(inDay / 3600000);
  p.Minute = static_cast<int>(inDay / 60000 % 60);
  p.Second = static_cast<int>(inDay / 1000 % 60);
  p.Millisecond = static_cast<int>(inDay % 1000);
  // 1899-12-30 was a Saturday.
  int64_t w = (days % 7 + 7) % 7;  // 0 = Saturday
  // Saturday, w 0, becomes 7 and Sunday, w 1, becomes 1.
  p.DayOfWeek = static_cast<int>((w + 6) % 7 + 1);
  return p;
}

// The fields are not range-checked; hour 24 simply carries into the next day. The fraction can
// seldom hold a millisecond exactly, which is why DecodeDateTime rounds instead of cutting off.
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  int64_t days = DaysFromCivil(year, month, day) + kUnixOffset;
  double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
  return static_cast<double>(days) + frac;
}

namespace {

const char* const kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
const char* const kShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
// The locale settings carry no short time form, nor a long date one (five or more d give
// the short date).
const char kShortTimeFormat[] = "hh:nn";

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// ASCII only and independent of the C locale, so bytes from 0x80 up stay as they are.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A word that would run past the end of s does not match, so callers need no length check.
bool StartsWithNoCase(const std::string& s, size_t at, const char* word) {
  for (size_t i = 0; word[i]; ++i) {
    if (at + i >= s.size() || Upper(s[at + i]) != Upper(word[i])) return false;
  }
  return true;
}

class DateFormatter {
 public:
  explicit DateFormatter(double dt) : p_(DecodeDateTime(dt)) {}

  // Nested formats (c, ddddd, t) expand two levels deep at most, so a locale format that
  // names itself cannot recurse without end.
  void Append(const std::string& f) {
    // The caller's pattern runs as level 1 and a format it names as level 2; what that one names
    // in turn is dropped without an error.
    if (level_ >= 2) return;
    ++level_;
    Run(f);
    --level_;
  }

  std::string Result() const { return out_; }
  // Letters met that the pattern language does not know go to *letters.
  void CollectUnknownLetters(std::string* letters) { unknown_ = letters; }

 private:
  void Number(int value, int digits) {
    char buf[32];
    // Pads with zeros but never cuts: with one digit asked for, minute 7 gives "7" and minute 45
    // gives "45".
    std::snprintf(buf, sizeof buf, "%0*d", digits, value);
    out_ += buf;
  }

  void Run(const std::string& f) {
    // The last letter met, for telling minutes from months. Signs, blanks and quoted text leave it
    // alone, so "hh:mm" still sees the h.
    char lastToken = ' ';
    size_t i = 0;
    while (i < f.size()) {
      const char starter = f[i];
      // A two-byte character is copied whole: its second byte may look like a letter.
      if (IsLeadByte(static_cast<unsigned char>(starter)) && i + 1 < f.size()) {
        out_.append(f, i, 2);
        i += 2;
        lastToken = ' ';
        continue;
      }
      // From here on i is just past the starter; takeRun, Marker and the quote case rely on that.
      ++i;
      char token = Upper(starter);
      if (token >= 'A' && token <= 'Z') {
        // The minutes become the last letter themselves, so in "hh:mm mm" the second pair is the
        // month again.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // Runs count the same byte exactly: "Mm" is two one-letter runs.
      size_t count = 1;
      auto takeRun = [&] {
        while (i < f.size() && f[i] == starter) {
          ++i;
          ++count;
        }
      };
      switch (token) {
        case 'Y':
          takeRun();
          if (count <= 2)
            Number(p_.Year % 100, 2);
          else
            Number(p_.Year, 4);
          break;
        case 'M':
          takeRun();
          if (count <= 2)
            Number(p_.Month, static_cast<int>(count));
          else if (count == 3)
            out_ += kShortMonthNames[p_.Month - 1];
          else
            out_ += kLongMonthNames[p_.Month - 1];
          break;
        case 'D':
          takeRun();
          if (count <= 2)
            Number(p_.Day, static_cast<int>(count));
          else if (count == 3)
            out_ += kShortDayNames[p_.DayOfWeek - 1];
          else if (count == 4)
            out_ += kLongDayNames[p_.DayOfWeek - 1];
          else
            Append(Locale().ShortDateFormat);
          break;
        case 'H': {
          takeRun();
          // The marker mostly stands after the hour, so it has to be looked for now: at 15:04
          // "hh:nn am/pm" must already write 03 here. Once set, the switch also holds for later
          // hours and nested formats.
          if (!twelveHour_ && MarkerAhead(f, i)) twelveHour_ = true;
          int h = p_.Hour;
          if (twelveHour_) {
            // Midnight is written 12, noon stays 12, and 13 to 23 become 1 to 11.
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          Number(h, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case 'N':
          takeRun();
          Number(p_.Minute, count > 2 ? 2 : static_cast<int>(count));
          break;
        case 'S':
          takeRun();
          Number(p_.Second, count > 2 ? 2 : static_cast<int>(count));
          break;
        case 'Z':
          takeRun();
          Number(p_.Millisecond, count > 3 ? 3 : static_cast<int>(count));
          break;
        case 'T':
          takeRun();
          Append(count == 1 ? kShortTimeFormat : Locale().LongTimeFormat);
          break;
        case 'A':
          Marker(f, i);
          break;
        case 'C':
          takeRun();
          Append(Locale().ShortDateFormat);
          if (p_.Hour != 0 || p_.Minute != 0 || p_.Second != 0) {
            out_ += ' ';
            Append(Locale().LongTimeFormat);
          }
          break;
        case '/':
          // A zero separator means none; appending it would put a zero byte into the text.
          if (Locale().DateSeparator) out_ += Locale().DateSeparator;
          break;
        case ':':
          if (Locale().TimeSeparator) out_ += Locale().TimeSeparator;
          break;
        case '\'':
        case '"': {
          const size_t from = i;
          while (i < f.size() && f[i] != starter) {
            // Steps over both bytes of a two-byte character, whose second byte may equal the
            // quote.
            i += IsLeadByte(static_cast<unsigned char>(f[i])) && i + 1 < f.size() ? 2 : 1;
          }
          out_.append(f, from, i - from);
          if (i < f.size()) ++i;
          break;
        }
        default:
          if (token >= 'A' && token <= 'Z') Unknown(starter);
          out_ += starter;
      }
    }
  }

  // Whether an am/pm marker follows (outside quotes) before the next hour letters.
  static bool MarkerAhead(const std::string& f, size_t i) {
    bool quoted = false;
    for (; i < f.size(); ++i) {
      const char c = f[i];
      if (IsLeadByte(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == '\'' || c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == 'a' || c == 'A')) {
        // The first "a" outside quotes decides: a day name such as "aaa" ends the search with
        // false.
        return StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") ||
               StartsWithNoCase(f, i, "ampm");
      } else if (c == 'h' || c == 'H') {
        return false;
      }
    }
    return false;
  }

  // i is just past the "a"; the marker keeps the letter case it is written with.
  void Marker(const std::string& f, size_t& i) {
    const size_t at = i - 1;
    const bool pm = p_.Hour >= 12;
    if (StartsWithNoCase(f, at, "am/pm")) {
      // Copied out of the pattern: the pm half starts at offset 3 here and at offset 2 in "a/p".
      // The "ampm" form has no such halves to copy and is written in capitals.
      out_.append(f, at + (pm ? 3 : 0), 2);
      i = at + 5;
      twelveHour_ = true;
    } else if (StartsWithNoCase(f, at, "a/p")) {
      out_.append(f, at + (pm ? 2 : 0), 1);
      i = at + 3;
      twelveHour_ = true;
    } else if (StartsWithNoCase(f, at, "ampm")) {
      out_ += pm ? "PM" : "AM";
      i = at + 4;
      twelveHour_ = true;
    } else if (StartsWithNoCase(f, at, "aaaa")) {
      // Tested before the three-letter form, which would match these letters too and leave one "a"
      // over.
      out_ += kLongDayNames[p_.DayOfWeek - 1];
      i = at + 4;
    } else if (StartsWithNoCase(f, at, "aaa")) {
      out_ += kShortDayNames[p_.DayOfWeek - 1];
      i = at + 3;
    } else {
      Unknown(f[at]);
      out_ += f[at];
    }
  }

  void Unknown(char letter) {
    // Does nothing without a collector. Upper and lower case count as different letters here.
    if (unknown_ && unknown_->find(letter) == std::string::npos) *unknown_ += letter;
  }

  DateTimeParts p_;
  std::string out_;
  int level_ = 0;
  bool twelveHour_ = false;
  // Not owned; must outlive the walk. Null while only formatting.
  std::string* unknown_ = nullptr;
};

}  // namespace

std::string FormatDateTime(const std::string& pattern, double dt) {
  DateFormatter f(dt);
  f.Append(pattern.empty() ? std::string("c") : pattern);
  return f.Result();
}

std::string DateTimeToStr(double dt) { return FormatDateTime("", dt); }

std::string UnknownDateLetters(const std::string& pattern) {
  std::string letters;
  // The formatted text is thrown away; only the letters gathered on the way count.
  DateFormatter f(0);
  f.CollectUnknownLetters(&letters);
  f.Append(pattern);
  return letters;
}

}  // namespace zelk
