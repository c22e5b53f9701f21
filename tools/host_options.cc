/*
 * Turns the argument list of zelk-host into a HostOptions and holds the help text. A table maps
 * each option name to the HostOptions member it fills; ParseHostOptions walks the arguments once,
 * looks each option up there and has ParseCount or ParseSeconds check the numbers. The first
 * argument that is no option, or the one after "--", starts the request, and everything from there
 * on is copied unread. Rules that join several options are checked only after the walk, so options
 * may come in any order.
 */
#include "tools/host_options.h"

#include <cstdlib>

#include "tools/front_library.h"

namespace zelk::host_tool {

namespace {

// Takes plain digits only, so a sign, a blank or a hex prefix is refused. out is written only on
// success.
bool ParseCount(const std::string& text, int32_t low, int32_t high, int32_t& out) {
  // With at most 10 digits the largest value is 9999999999, which fits long long, so strtoll
  // cannot overflow; the range check then makes the cast to int32_t lossless.
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v < low || v > high) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Digits with an optional fraction ("0.25"), at most a day.
bool ParseSeconds(const std::string& text, double& out) {
  size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  // ".5" fails for its empty whole part and "1." for its empty fraction; five digits are enough
  // for 86400.
  if (whole.empty() || whole.size() > 5 || (dot != std::string::npos && fraction.empty()))
    return false;
  for (char c : whole + fraction) {
    // A second dot ends up in fraction and fails here: "1.2.3" leaves "2.3".
    if (c < '0' || c > '9') return false;
  }
  double v = std::strtod(text.c_str(), nullptr);
  // Five digits can still exceed a day, as 99999 does, and so can a fraction: 86400.5 is refused.
  if (v > 86400) return false;
  out = v;
  return true;
}

// One option: a flag, a text, a count in [low, high] or seconds, and whether it belongs to
// the asynchronous mode.
struct Option {
  const char* name;
  // Exactly one of flag, text, count and seconds is set in a table row; the parser tests them in
  // that order and takes seconds when the other three are null. low and high matter for count
  // only.
  bool HostOptions::*flag;
  std::string HostOptions::*text;
  int32_t HostOptions::*count;
  int32_t low, high;
  double HostOptions::*seconds;
  bool asyncOnly;
};

// The four helpers fill in the null members, so a table row names just its own target. Their
// initialisers are positional and must follow the order of Option's members.
constexpr Option Flag(const char* name, bool HostOptions::*f, bool asyncOnly = false) {
  return {name, f, nullptr, nullptr, 0, 0, nullptr, asyncOnly};
}
constexpr Option Text(const char* name, std::string HostOptions::*t) {
  return {name, nullptr, t, nullptr, 0, 0, nullptr, false};
}
constexpr Option Count(const char* name, int32_t HostOptions::*c, int32_t low, int32_t high,
                       bool asyncOnly = false) {
  return {name, nullptr, nullptr, c, low, high, nullptr, asyncOnly};
}
// Every seconds option counts as asynchronous; a Text option never does.
constexpr Option Seconds(const char* name, double HostOptions::*s) {
  return {name, nullptr, nullptr, nullptr, 0, 0, s, true};
}

// A new option needs a row here, a member in HostOptions and a line in UsageText. Names are
// compared whole, so abbreviations are unknown options.
const Option kOptions[] = {
    Flag("--test", &HostOptions::test),
    Flag("--close", &HostOptions::close),
    Flag("--quiet", &HostOptions::quiet),
    Flag("--help", &HostOptions::help),
    Flag("-h", &HostOptions::help),
    Flag("--async", &HostOptions::async),
    Flag("--trace", &HostOptions::trace),
    Flag("--brief", &HostOptions::brief, true),
    Text("--lib", &HostOptions::libraryPath),
    Text("--host", &HostOptions::host),
    Text("--branch", &HostOptions::branch),
    Text("--wtfs", &HostOptions::wtfs),
    Text("--file", &HostOptions::requestFile),
    Count("--port", &HostOptions::port, 1, 65535),
    Count("--repeat", &HostOptions::repeat, 1, 100000000),
    Count("--threads", &HostOptions::threads, 1, 64, true),
    Seconds("--wait", &HostOptions::waitSeconds),
    Seconds("--progress", &HostOptions::progressSeconds),
};

}  // namespace

// Stops at the first error and leaves in out what was read before it. Members whose option is not
// given keep their values, so pass a fresh HostOptions. A repeated option overwrites: "--port 1
// --port 2" gives 2.
std::string ParseHostOptions(const std::vector<std::string>& args, HostOptions& out) {
  size_t i = 0;
  std::string asyncOption;  // the first option given that needs --async
  for (; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // A lone "-" or an empty argument also starts the request.
    if (arg.size() < 2 || arg[0] != '-') break;  // the request starts here
    std::string value;
    bool inlineValue = false;
    size_t eq = arg.find('=');
    // The first "=" splits, so a value may hold more of them: "--file=a=b" gives "a=b". Short
    // options are not split, which makes "-h=1" unknown.
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    const Option* o = nullptr;
    for (const Option& candidate : kOptions)
      if (arg == candidate.name) o = &candidate;
    if (!o) return "unknown option " + arg;
    // Only remembered here, as --async may still follow: "--threads 4 --async" is valid.
    if (o->asyncOnly && asyncOption.empty()) asyncOption = arg;
    if (o->flag) {
      if (inlineValue) return arg + " takes no value";
      out.*(o->flag) = true;
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) return arg + " needs a value";
      // The next argument is taken whatever it looks like, so "--wait -1" reads -1 as the value
      // and fails on its range, not as an unknown option.
      value = args[++i];
    }
    if (o->text) {
      out.*(o->text) = value;
    } else if (o->count) {
      if (!ParseCount(value, o->low, o->high, out.*(o->count)))
        return arg + ": a number from " + std::to_string(o->low) + " to " +
               std::to_string(o->high) + ", not \"" + value + "\"";
    } else if (!ParseSeconds(value, out.*(o->seconds))) {
      return arg + ": seconds from 0 to 86400 (such as 2 or 0.5), not \"" + value + "\"";
    }
  }
  // i is now the first request word, or args.size() when there is none, which gives an empty list.
  out.requestWords.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (!out.requestFile.empty() && !out.requestWords.empty()) {
    return "give a request or --file, not both";
  }
  if (!out.async && !asyncOption.empty()) return asyncOption + " needs --async";
  if (out.async && out.trace) return "--trace shows requests sent through UniEntry, not --async";
  return "";
}

// The + around the file names splits the text into separate literals, so each run of adjacent
// literals has its own u8 prefix. Defaults and ranges are written out by hand and must change
// along with HostOptions and kOptions.
std::string UsageText() {
  // u8: the text goes to a UTF-8 terminal, not to the library.
  return u8"usage: zelk-host [options] [function field=value ...]\n"
         "       zelk-host [options] --file FILE\n"
         "\n"
         "Loads the library the way a front host does, opens a connection and sends front\n"
         "requests through UniEntry; answers are shown as tables. With --async the requests go\n"
         "through UnAsynEntryEx instead, and one thread collects the answers with\n"
         "ExecThreadFuncEx.\n"
         "\n"
         "  --lib PATH     library to load (default: " +
         DefaultLibraryFileName() + u8" beside zelk-host, with --trace " + TraceLibraryFileName() +
         u8")\n"
         "  --host HOST    gateway host (default 127.0.0.1)\n"
         "  --port N       gateway port (default 9100)\n"
         "  --branch B     branch number of the connection\n"
         "  --wtfs W       entrust mode of the connection\n"
         "  --file FILE    requests, one per line; lines starting with # and blank lines are "
         "skipped\n"
         "  --repeat N     send the requests N times (default 1)\n"
         "  --test         call TestConnect after connecting\n"
         "  --close        call DelConnect at the end\n"
         "  --quiet        print answers and errors only (and the summary of --async)\n"
         "  --trace        before each answer, how the library translated the request: the\n"
         "                 route (FunctionNo entry, selector items), the customer login, each\n"
         "                 counter request field with its entry and value, the counter's rows,\n"
         "                 each answer row's columns with their entries and values, rows a\n"
         "                 filter dropped, dictionary translations; passwords and tokens show\n"
         "                 as ***. It loads the trace build of the library, which logs to\n"
         "                 frontlogs as i_zelk_asyn_trace_ (not with --async)\n"
         "  -h, --help     this text\n"
         "  --             end of options (for a request that starts with -)\n"
         "\n"
         "Asynchronous mode:\n"
         "  --async        submit with UnAsynEntryEx (each request in a message of the host\n"
         "                 message library), collect with ExecThreadFuncEx; each answer, error\n"
         "                 and time-out is shown as it arrives, with its request and latency\n"
         "  --threads N    submitting threads, 1 to 64 (default 1); request k goes to thread\n"
         "                 k mod N, each thread submits its share in file order\n"
         "  --wait S       seconds to wait after the last submission for the answers still due\n"
         "                 (default 60; the library answers with a time-out after 30)\n"
         "  --progress S   seconds between progress lines while the run goes on (default 1;\n"
         "                 0: none)\n"
         "  --brief        one line per answer instead of its table\n"
         "S may have a fraction (0.5). The run ends when every submitted request has ended with\n"
         "its answer, an error or a time-out, and then shows a summary: requests submitted,\n"
         "answered, errors, time-outs, and latency percentiles from UnAsynEntryEx to the\n"
         "ExecThreadFuncEx that delivered the answer.\n"
         "\n"
         "A request is a front function number and its fields:\n"
         "  zelk-host --port 9100 --wtfs 32 330300 fund_account=1001 \"client_name=张 三\"\n"
         "  zelk-host '330300 fund_account=1001 client_name=\"张 三\"'\n"
         "Given as one argument (and in a file), a value in \"...\" may hold blanks, with \\\" "
         "and\n"
         "\\\\ inside. Texts are UTF-8 and sent as GBK; answers are shown in UTF-8.\n"
         "\n"
         "Exit status: 0 every result was 0; 1 a result was negative (with --async: an error\n"
         "answer, a time-out or a refused submission); 2 the library raised an error or could\n"
         "not be loaded, an answer was unreadable or matched no request, a request never ended\n"
         "within --wait, or the command line was wrong.\n";
}

}  // namespace zelk::host_tool
