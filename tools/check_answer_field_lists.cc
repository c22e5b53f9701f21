// AnswerFieldList_ sections: the counter answer fields fetched into each answer row, with
// their types and codes as the answer reading takes them.
#include <map>

#include "common/ini_file.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "mapping/mapping_file.h"
#include "tools/check_context.h"

namespace zelk::kwcheck {

// A section is taken when it was read, has an entry and its folded name starts with the prefix.
// The upper-cased rest of its name keys c.fetched, and CheckAnswerFields looks its counter
// function up by the same upper-casing, so the two must stay alike and this pass must run first.
void CheckAnswerFieldLists(CheckContext& c) {
  static const char kPrefix[] = "ANSWERFIELDLIST_";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  for (const OutlineSection& s : c.outline.Sections()) {
    if (!s.read || s.folded.rfind(kPrefix, 0) != 0 || s.entries.empty()) continue;
    // Made before any entry is looked at, so a section whose entries all fail still leaves an
    // empty set: known to hold nothing, which differs from not known.
    std::set<std::string>& columns = c.fetched[UpperCase(s.name.substr(kPrefixLength))];
    std::map<std::string, uint32_t> seen;
    for (const OutlineEntry& e : s.entries) {
      const std::string value = MappingShortValue(e.value);
      if (value.size() < e.value.size())
        c.findings.Warning(e.line, "the text from the second \"=\" on is not read: " +
                                       Quote(e.value.substr(value.size())));
      const TAnswerFieldRec x = AnswerFieldEntryTexts(IniEntry{e.key, e.value});
      const std::pair<const char*, const std::string*> items[] = {
          {"the field name", &x.sName}, {"the type", &x.sType}, {"the code", &x.sCode}};
      for (const auto& [label, text] : items) {
        if (text->size() > kAnswerFieldWidth)
          c.findings.Warning(e.line, std::string(label) + " " + Quote(*text) + " is " +
                                         std::to_string(text->size()) +
                                         " bytes: only the first 128 are kept");
      }
      // Cut before it is compared and stored, so two names that differ only past the kept width
      // count as a repeat.
      const std::string name = x.sName.substr(0, kAnswerFieldWidth);
      if (name.empty()) {
        c.findings.Error(e.line, "no counter answer field name");
        continue;
      }
      // emplace keeps the first line, so a third entry of one name also points to the first.
      const auto [it, added] = seen.emplace(name, e.line);
      if (!added)
        c.findings.Warning(e.line, "the field " + Quote(name) + " repeats the one of line " +
                                       std::to_string(it->second) + ": rules read that one");
      columns.insert(name);

      // An empty type passes without a finding. "2" passes too, "7" gets the range error and "x"
      // the error for no number.
      int32_t type = 3;
      if (!x.sType.empty() && TryStrToInt(x.sType, type) && (type < 1 || type > 3))
        c.findings.Error(e.line, "the type " + x.sType +
                                     " is none of 1 (integer), 2 (floating point), 3 (text): "
                                     "the field is never read");
      else if (!x.sType.empty() && !TryStrToInt(x.sType, type))
        c.findings.Error(e.line,
                         "the type " + Quote(x.sType) + " is no number: it is read as 3 (text)");
      int32_t code = 0;
      if (x.sCode.empty())
        c.findings.Error(e.line, "no field code in item 2: the field is never read");
      else if (!TryStrToInt(x.sCode, code))
        c.findings.Error(e.line, "the field code " + Quote(x.sCode) +
                                     " is no whole number: the field is never read");
    }
  }
}

}  // namespace zelk::kwcheck
