#include "tools/host_options.h"

#include <cstdlib>

#include "tools/front_library.h"

namespace zelk::host_tool {

namespace {

bool ParsePort(const std::string& text, int32_t& port) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < 1 || v > 65535) return false;
  port = static_cast<int32_t>(v);
  return true;
}

}  // namespace

std::string ParseHostOptions(const std::vector<std::string>& args, HostOptions& out) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;  // the request starts here
    std::string value;
    bool inlineValue = false;
    size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    if (arg == "--test" || arg == "--close" || arg == "--quiet" || arg == "--help" || arg == "-h") {
      if (inlineValue) return arg + " takes no value";
      if (arg == "--test")
        out.test = true;
      else if (arg == "--close")
        out.close = true;
      else if (arg == "--quiet")
        out.quiet = true;
      else
        out.help = true;
      continue;
    }
    std::string* target = nullptr;
    if (arg == "--lib")
      target = &out.libraryPath;
    else if (arg == "--host")
      target = &out.host;
    else if (arg == "--branch")
      target = &out.branch;
    else if (arg == "--wtfs")
      target = &out.wtfs;
    else if (arg == "--file")
      target = &out.requestFile;
    else if (arg != "--port")
      return "unknown option " + arg;
    if (!inlineValue) {
      if (i + 1 >= args.size()) return arg + " needs a value";
      value = args[++i];
    }
    if (target) {
      *target = value;
    } else if (!ParsePort(value, out.port)) {
      return "--port: a number from 1 to 65535, not \"" + value + "\"";
    }
  }
  out.requestWords.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (!out.requestFile.empty() && !out.requestWords.empty()) {
    return "give a request or --file, not both";
  }
  return "";
}

std::string UsageText() {
  // u8: the text goes to a UTF-8 terminal, not to the library.
  return u8"usage: zelk-host [options] [function field=value ...]\n"
         "       zelk-host [options] --file FILE\n"
         "\n"
         "Loads the library the way a front host does, opens a connection and sends front\n"
         "requests through UniEntry; answers are shown as tables.\n"
         "\n"
         "  --lib PATH     library to load (default: " +
         DefaultLibraryFileName() +
         u8" beside zelk-host)\n"
         "  --host HOST    gateway host (default 127.0.0.1)\n"
         "  --port N       gateway port (default 9100)\n"
         "  --branch B     branch number of the connection\n"
         "  --wtfs W       entrust mode of the connection\n"
         "  --file FILE    requests, one per line; lines starting with # and blank lines are "
         "skipped\n"
         "  --test         call TestConnect after connecting\n"
         "  --close        call DelConnect at the end\n"
         "  --quiet        print answers and errors only\n"
         "  -h, --help     this text\n"
         "  --             end of options (for a request that starts with -)\n"
         "\n"
         "A request is a front function number and its fields:\n"
         "  zelk-host --port 9100 --wtfs 32 330300 fund_account=1001 \"client_name=张 三\"\n"
         "  zelk-host '330300 fund_account=1001 client_name=\"张 三\"'\n"
         "Given as one argument (and in a file), a value in \"...\" may hold blanks, with \\\" "
         "and\n"
         "\\\\ inside. Texts are UTF-8 and sent as GBK; answers are shown in UTF-8.\n"
         "\n"
         "Exit status: 0 every result was 0; 1 a result was negative; 2 the library raised an\n"
         "error or could not be loaded, an answer was unreadable, or the command line was wrong.\n";
}

}  // namespace zelk::host_tool
