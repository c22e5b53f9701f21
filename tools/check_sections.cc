// Sections nothing reads: field maps no route reaches, and names the library does not know.
#include <iterator>

#include "common/inter_public.h"
#include "tools/check_context.h"

namespace zelk::kwcheck {

namespace {

// Read at start-up, or by the start-up log line.
const char* const kKnown[] = {"FUNCTIONNO", "ASYNFUNC", "DICT2GT",  "DICT2KW",
                              "FILTERREC",  "SPRULE",   "BASEINFO", "BUSIC"};
// Found in mapping files; nothing in the library reads them.
const char* const kIgnored[] = {"FUNCTIONTYPE", "ISWTFUNC", "NOLOGINFUNCNO"};
const char* const kFieldMapPrefixes[] = {"REQUESTFIELDS_", "ANSWERFIELDS_", "ANSWERFIELDLIST_"};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool Listed(const std::string& folded, const char* const* names, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (folded == names[i]) return true;
  return false;
}

}  // namespace

void CheckSectionNames(CheckContext& c) {
  for (const OutlineSection& s : c.outline.Sections()) {
    if (!s.read || s.name.empty()) continue;
    const std::string& f = s.folded;
    if (Listed(f, kKnown, std::size(kKnown)) || Listed(f, kIgnored, std::size(kIgnored))) continue;
    if (f.size() == 10 && StartsWith(f, "FIELDTYPE") && f[9] >= '0' && f[9] <= '9') continue;
    bool fieldMap = false;
    for (const char* p : kFieldMapPrefixes) fieldMap = fieldMap || StartsWith(f, p);
    if (fieldMap) {
      if (!c.reached.count(f))
        c.findings.Warning(s.line, "no route reaches section [" + s.name + "]: it is never read");
      continue;
    }
    c.findings.Warning(s.line, "the library reads no section [" + s.name + "]");
  }
}

}  // namespace zelk::kwcheck
