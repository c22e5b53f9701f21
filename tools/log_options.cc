/*
 * Turns the command line into a LogOptions and holds the usage text. One loop walks the arguments:
 * it sets paths aside, splits "--name=value", handles the options without a value, then fetches
 * the value of the others and checks it through the small parsers above. The first mistake ends
 * the run with its message. Checks between options come last, once everything has been read, so
 * the order of options does not matter to them.
 */
#include "tools/log_options.h"

#include "platform/text_codec.h"
#include "tools/log_time.h"

namespace zelk::log_tool {

namespace {

// Reads an unsigned decimal number in low..high. Signs, spaces and an empty text are refused, so
// "-1" never gets through, and out is written only on success.
bool Count(const std::string& text, int64_t low, int64_t high, int64_t& out) {
  // At most 12 digits keep v below 10^12, so the sum in the loop cannot overflow; leading zeros
  // count towards the 12.
  if (text.empty() || text.size() > 12) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  out = v;
  return true;
}

// "[YYYY-MM-DD ]hh:mm[:ss[.zzz]]" or a date alone; a "to" bound ends with the last moment
// of the minute, second or day it names.
bool ParseBound(const std::string& text, bool to, LogFilter::Bound& b) {
  std::string date, time = text;
  // "2024-01-31 09:30" and "2024-01-31T09:30" split alike. Without a separator, a colon decides:
  // "09:30" is a time without a date, "2024-01-31" a date without a time.
  const size_t cut = text.find_first_of(" T");
  if (cut != std::string::npos) {
    date = text.substr(0, cut);
    time = text.substr(cut + 1);
  } else if (text.find(':') == std::string::npos) {
    date = text;
    time.clear();
  }
  // Starting afresh lets a repeated option replace the earlier bound whole, with no date left over
  // from it. The bound counts as set only after both parts have parsed.
  b = LogFilter::Bound{};
  if (!date.empty() && !ParseDate(date, b.date)) return false;
  // The span is the length of what the text names, and stays a whole day when no time is given.
  int32_t span = kDayMs;
  b.ms = 0;
  if (!time.empty() && !ParseTimeOfDay(time, b.ms, span)) return false;
  // The filter compares a "to" bound with <=, so it must be the last moment included: 09:30 starts
  // at 34200000 ms, and with a span of one minute the bound is 34259999.
  if (to) b.ms += span - 1;
  b.set = true;
  return true;
}

// A text for the GBK log: the terminal's UTF-8, which must have a GBK form.
bool GbkText(const std::string& utf8, std::string& gbk) {
  // Converting there and back shows whether anything was lost: a character without a GBK form does
  // not return as it was. The result is stored even when the check fails, so the caller has to
  // stop on false.
  gbk = platform::Utf8ToGbk(utf8);
  return platform::GbkToUtf8(gbk) == utf8;
}

}  // namespace

// Values go into out as they are read, so after an error it holds whatever came before the
// mistake; use it only when the result is "". Repeated options overwrite the earlier value, except
// that paths and function numbers add up.
std::string ParseLogOptions(const std::vector<std::string>& args, LogOptions& out) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    // A copy, because the name is cut at "=" and short forms are rewritten below.
    std::string arg = args[i];
    if (arg == "--") {
      // Steps past the "--" itself; the loop after this one takes the rest as paths, even those
      // that start with a dash.
      ++i;
      break;
    }
    // A lone "-" and an empty argument count as paths too.
    if (arg.size() < 2 || arg[0] != '-') {
      out.paths.push_back(arg);
      continue;
    }
    std::string value;
    bool inlineValue = false;
    const size_t eq = arg.find('=');
    // Only long options are split, and at the first "=": "--text=a=b" has the value "a=b", while
    // "-f=1" stays whole and ends up as an unknown option.
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      // The value has to be copied out before the resize cuts it off.
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    if (arg == "-f") arg = "--follow";
    if (arg == "-h") arg = "--help";
    if (arg == "--follow" || arg == "--summary" || arg == "--help") {
      if (inlineValue) return arg + " takes no value";
      if (arg == "--follow")
        out.follow = true;
      else if (arg == "--summary")
        out.summary = true;
      else
        out.help = true;
      continue;
    }
    // A name added here also needs a branch below, because the chain has no final else: its value
    // would be accepted and dropped.
    static const char* const kWithValue[] = {"--from", "--to",      "--function", "--account",
                                             "--text", "--name",    "--poll",     "--idle-exit",
                                             "--tail", "--slowest", "--max-line"};
    bool known = false;
    for (const char* k : kWithValue) known = known || arg == k;
    // Checked before a value is fetched, so that a mistyped last option is reported as unknown and
    // not as lacking a value.
    if (!known) return "unknown option " + arg;
    // An inline value counts even when empty, so "--name=" does not swallow the next argument.
    // Otherwise the next argument is taken whatever it looks like: "--text -x" looks for "-x".
    if (!inlineValue) {
      if (i + 1 >= args.size()) return arg + " needs a value";
      value = args[++i];
    }
    int64_t n = 0;
    if (arg == "--from" || arg == "--to") {
      if (!ParseBound(value, arg == "--to", arg == "--from" ? out.filter.from : out.filter.to))
        return arg + ": [YYYY-MM-DD ]hh:mm[:ss[.zzz]] or YYYY-MM-DD, not \"" + value + "\"";
    } else if (arg == "--function") {
      size_t at = 0;
      // With <= an empty last piece is still looked at: for "403," at becomes 4, equal to the
      // size, and Count refuses the empty piece. For "403,716" at goes 0, 4, 8 and the loop ends.
      // An empty value is refused the same way.
      while (at <= value.size()) {
        size_t comma = value.find(',', at);
        if (comma == std::string::npos) comma = value.size();
        // The upper limit is the largest int32_t, which the cast below relies on.
        if (!Count(value.substr(at, comma - at), 0, 2147483647, n))
          return "--function: front function numbers separated by commas, not \"" + value + "\"";
        out.filter.functions.insert(static_cast<int32_t>(n));
        at = comma + 1;
      }
    } else if (arg == "--account" || arg == "--text") {
      std::string& target = arg == "--account" ? out.filter.account : out.filter.text;
      // An empty account or text means no filter to LogFilter, so accepting one would show
      // everything without a word.
      if (value.empty()) return arg + " needs a non-empty value";
      if (!GbkText(value, target)) return arg + ": the text has characters that GBK lacks";
    } else if (arg == "--name") {
      out.name = value;
    } else if (arg == "--poll") {
      if (!Count(value, 1, 3600000, n)) return "--poll: milliseconds from 1 to 3600000";
      out.pollMs = static_cast<int32_t>(n);
    } else if (arg == "--idle-exit") {
      // The LL matters: a year is 31536000000 ms, more than 32 bits hold. Its 11 digits still fit
      // the limit in Count.
      if (!Count(value, 0, 86400000LL * 365, n)) return "--idle-exit: milliseconds, 0 or more";
      out.idleExitMs = n;
    } else if (arg == "--tail") {
      // Zero is a real request for no lines, distinct from the default of -1, which means the
      // option was not given.
      if (!Count(value, 0, 1000000000, n)) return "--tail: a number of lines, 0 or more";
      out.tail = n;
    } else if (arg == "--slowest") {
      if (!Count(value, 0, 1000, n)) return "--slowest: a number from 0 to 1000";
      out.slowest = static_cast<int32_t>(n);
    } else if (arg == "--max-line") {
      if (!Count(value, 256, 1 << 30, n)) return "--max-line: bytes from 256 to 1073741824";
      out.maxLine = n;
    }
  }
  // Adds nothing unless "--" ended the loop above, since i has otherwise reached the end.
  for (; i < args.size(); ++i) out.paths.push_back(args[i]);
  if (out.follow && out.summary) return "--summary reads the log as it is; it cannot --follow";
  if (out.follow && out.paths.size() > 1) return "--follow follows one file or folder";
  // The default is -1 and Count admits no negative number, so 0 or more shows that the option was
  // given.
  if (!out.follow && out.idleExitMs >= 0) return "--idle-exit goes with --follow";
  return "";
}

// The defaults quoted in the text, such as 500, 3 and 65536, are typed by hand and must change
// together with those in LogOptions; the limits and option names likewise follow the parser above.
std::string LogUsageText() {
  // u8: the text goes to a UTF-8 terminal, not to the library.
  return u8"usage: zelk-log [options] [FILE|FOLDER ...]\n"
         "       zelk-log --follow [options] [FILE|FOLDER]\n"
         "       zelk-log --summary [options] [FILE|FOLDER ...]\n"
         "\n"
         "Reads the library's GBK log files and prints them in UTF-8. A FOLDER stands for the\n"
         "files of one log in it (YYYYMMDD + name + .log, with the parts rotated aside,\n"
         "name_N.log), in the order written. Without FILE or FOLDER: ./frontlogs, else the\n"
         "frontlogs folder beside zelk-log.\n"
         "\n"
         "  -f, --follow      keep printing what is written, across the size rotation and the\n"
         "                    daily change; a partly written line is printed once it is whole\n"
         "  --poll MS         following: look at the files every MS milliseconds (500)\n"
         "  --idle-exit MS    following: stop after MS milliseconds without a new line\n"
         "  --tail N          print only the last N lines of what is there already\n"
         "                    (following: 10)\n"
         "  --from TIME       entries from TIME on; TIME is [YYYY-MM-DD ]hh:mm[:ss[.zzz]], or a\n"
         "  --to TIME         date alone; --to includes the minute, second or day it names;\n"
         "                    without a date, the times of day of every day\n"
         "  --function N,...  requests of these front function numbers\n"
         "  --account A       requests of this fund account, or of the customer number the\n"
         "                    counter gave it at a login in the part of the log read\n"
         "  --text T          entries holding the text T\n"
         "  --name NAME       the log of a folder that holds several (without it: the\n"
         "                    library's, not that of its trace build)\n"
         "  --summary         per front function: requests, answered, errors by error number\n"
         "                    (with the counter's code), the slowest requests\n"
         "  --slowest N       summary: how many slowest requests per function (3)\n"
         "  --max-line BYTES  longer lines are cut, and the run fails (65536)\n"
         "  -h, --help        this text\n"
         "\n"
         "Accounts are always shown masked: 8 characters or more keep the first and last two,\n"
         "5 to 7 the first and last one, shorter ones are all \"*\". The log holds no password\n"
         "or token: \"***\" stands in their place. Control characters show as \\xHH.\n"
         "\n"
         "What the log says about requests, and what it leaves out:\n"
         "- Synchronous requests (UniEntry) run one at a time: a request is the line\n"
         "  \"[UniEntry]FuncNO:N\" and what follows up to the next one. Its time is from that\n"
         "  line to its last line; the moment the answer went back is not logged. Answered:\n"
         "  \"返回结果数:\" with rows; -60: no rows; -61: \"Fix_Run失败\" or \"通信或业务失败\"\n"
         "  (with the counter's lRetCode) or a request field that cannot be set; -59: a failed\n"
         "  login (-61 for function 200). A login the counter refuses leaves no line: shown as\n"
         "  inferred. A function not listed in AsynFunc, a missing session or a missing answer\n"
         "  field list leave no line either: such requests have no outcome in the log.\n"
         "- Asynchronous requests (UnAsynEntryEx) are paired by their message number MsgID:\n"
         "  sent with \"SendID[..]MsgID[m][N]_F\", answered by the \"MsgID[m]\" lines of the\n"
         "  counter's reply or the time-out \"[超时处理]\" (-9990). Their time is from the first\n"
         "  line of the submission to the reply; when the host collected the answer is not\n"
         "  logged. The login lines before the request name no function, so a submission\n"
         "  refused at its login (-59) counts under \"front function not in the log\"; its\n"
         "  other early failures leave no line. Function 716 is one request of two counter\n"
         "  requests, answered by \"收到柜台的多功能号应答\", which names the front message\n"
         "  number: taken as the one before the first counter request's, else the 716 whose\n"
         "  part was answered last (threads draw numbers at once). Submissions from several\n"
         "  host threads interleave: a login line goes to the submission of its account that is\n"
         "  at that step, a send to the oldest logged-in one whose customer number its\n"
         "  FID_KHH names, else to the oldest logged-in one; of two submissions of one\n"
         "  account the log cannot tell which was sent first.\n"
         "- Lines that name no request (sessions, dictionaries, row filters) count to the\n"
         "  request of the nearest earlier line that does; with both paths busy at once, such\n"
         "  a line can land with the wrong one. A request is the account's once one of its\n"
         "  lines names the account, or its customer number after a login in the part read.\n"
         "- The date of an entry is its file's; an entry stamped 23:59 or later at the head of\n"
         "  a day's file was queued the day before and counts there.\n"
         "\n"
         "Exit status: 0 read; 1 a file was missing, unreadable or not a log, or a line was\n"
         "damaged or cut; 2 the command line was wrong.\n";
}

}  // namespace zelk::log_tool
