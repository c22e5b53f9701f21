/*
 * Turns the text of a mapping file into sections with their entries, reporting along the way what
 * will not be read. Read walks the lines once with one main piece of state, the section that
 * currently takes entries, which is null inside a repeated section. Find then answers by folded
 * name through an index that leads to the first section of that name, so it agrees with Read on
 * which of several equal sections counts.
 */
#include "tools/check_outline.h"

#include "common/ini_lines.h"
#include "common/inter_public.h"

namespace zelk::kwcheck {

Outline Outline::Read(const std::string& text, Findings& findings) {
  Outline o;
  bool reportedBeforeHeader = false;
  OutlineSection* current = nullptr;  // the section lines belong to, while it is read
  ForEachIniLine(text, [&](const IniLine& l) {
    switch (l.kind) {
      case IniLine::kBlank:
      case IniLine::kComment:
        return;
      case IniLine::kHeader: {
        OutlineSection s;
        s.line = l.number;
        s.name = l.Name(text);
        s.folded = UpperCase(s.name);
        // emplace leaves an existing index alone, so the first section of a name wins;
        // sections_.size() is the place this section takes in the push_back below.
        const auto [it, added] = o.first_.emplace(s.folded, o.sections_.size());
        s.read = added;
        if (!added) {
          const OutlineSection& first = o.sections_[it->second];
          findings.Warning(l.number, "section [" + s.name + "] repeats the one of line " +
                                         std::to_string(first.line) +
                                         ": that one is read, this one never");
        } else if (s.name.empty()) {
          findings.Warning(l.number, "a section without a name is never read");
        }
        o.sections_.push_back(std::move(s));
        // Must follow the push_back, which may move the vector's elements: a pointer taken before
        // it could dangle.
        current = o.sections_.back().read ? &o.sections_.back() : nullptr;
        return;
      }
      case IniLine::kBare:
      case IniLine::kEntry:
        break;
    }
    if (o.sections_.empty()) {
      if (!reportedBeforeHeader) {
        findings.Warning(l.number, "lines before the first section header are never read");
        reportedBeforeHeader = true;
      }
      return;
    }
    if (!current) return;  // a repeated section: reported at its header
    if (l.kind == IniLine::kBare) {
      const std::string line = text.substr(l.begin, l.end - l.begin);
      findings.Warning(l.number, line[0] == '['
                                     ? "a line starting with \"[\" without \"]\" is no section "
                                       "header; without \"=\" it is not read either"
                                     : "a line without \"=\" is left out when the section "
                                       "is read: " +
                                           Quote(line));
      return;
    }
    current->entries.push_back(OutlineEntry{l.number, l.Name(text), l.Value(text)});
  });
  return o;
}

const OutlineSection* Outline::Find(const std::string& name) const {
  const auto it = first_.find(UpperCase(name));
  return it == first_.end() ? nullptr : &sections_[it->second];
}

}  // namespace zelk::kwcheck
