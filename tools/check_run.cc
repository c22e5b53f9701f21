/*
 * Turns the arguments of kwfront-check into one CheckMappingFile call, and its findings into
 * output and an exit status. RunCheck reads the arguments from left to right; a help request or an
 * unknown option ends the run before any file is opened. Findings go to out as text or JSON, while
 * usage errors and the summary go to err, so out can be piped on its own.
 */
#include "tools/check_run.h"

#include "tools/mapping_check.h"

namespace zelk::kwcheck {

namespace {

// Zero takes the plural as well: "0 errors", "1 error", "2 errors".
std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

std::string CheckUsageText() {
  return "usage: kwfront-check FILE [--json] [--werror]\n"
         "Checks a mapping file (i_zelk_asyn.KWFront) as the library reads it and prints\n"
         "every mistake found as FILE:LINE: error: text or FILE:LINE: warning: text.\n"
         "  --json    print the findings as one JSON array instead\n"
         "  --werror  fail on warnings too\n"
         "Exit status: 0 no errors, 1 errors (or warnings under --werror), 2 wrong usage.\n";
}

int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool json = false;
  bool werror = false;
  // Once "--" was seen, the rest are file names: "-- --json" checks a file called --json.
  bool optionsEnded = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (a == "--help" || a == "-h")) {
      out << CheckUsageText();
      return kClean;
    } else if (!optionsEnded && a == "--json") {
      json = true;
    } else if (!optionsEnded && a == "--werror") {
      werror = true;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      // A lone "-" does not get here: it is shorter than two characters and counts as a file name.
      err << "kwfront-check: unknown option " << a << "\n" << CheckUsageText();
      return kUsageError;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 1) {
    err << "kwfront-check: "
        << (files.empty() ? "give the mapping file to check"
                          : "give one mapping file, not " + std::to_string(files.size()))
        << "\n"
        << CheckUsageText();
    return kUsageError;
  }
  const std::string& file = files[0];
  const Findings findings = CheckMappingFile(file);
  out << (json ? FindingsJson(file, findings) : FindingsText(file, findings));
  // Goes to err under --json too, so the array on out stays valid JSON.
  if (findings.NotKept() > 0)
    err << "kwfront-check: " << findings.NotKept() << " more findings not shown (the first "
        << Findings::kKept << " are)\n";
  if (!json) {
    if (findings.Errors() + findings.Warnings() == 0)
      err << file << ": no mistakes found\n";
    else
      err << file << ": " << Plural(findings.Errors(), "error") << ", "
          << Plural(findings.Warnings(), "warning") << "\n";
  }
  const bool failed = findings.Errors() > 0 || (werror && findings.Warnings() > 0);
  return failed ? kMistakes : kClean;
}

}  // namespace zelk::kwcheck
