// The tables read at start-up besides routing: Dict2GT and Dict2KW against the
// dictionaries rules name, FilterRec and SPRule against the functions and columns that
// exist. Lookups go through the tables the library's loader filled.
#include <algorithm>
#include <map>
#include <vector>

#include "common/inter_public.h"
#include "common/number_text.h"
#include "mapping/answer_assembly.h"
#include "mapping/mapping_file.h"
#include "mapping/selection_rules.h"
#include "tools/check_rules.h"

namespace zelk::kwcheck {

namespace {

// An s shorter than prefix compares unequal; position 0 is valid even in an empty s.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The keys of a dictionary section, sorted, with their lines: a dictionary D exists when
// some key starts with D + ",", the prefix every lookup has.
struct DictionaryKeys {
  // Sorted by key, then line, which the binary searches below need.
  std::vector<std::pair<std::string, uint32_t>> keys;
  // used[i] belongs to keys[i], so it is sized only after the sort.
  std::vector<bool> used;

  // The index of the first key not below "name,", or keys.size() when there is none, so callers
  // must test the bound. With "A,1", "A,2" and "AB,1", First("A") is 0 and First("AB") is 2: the
  // comma keeps A apart from AB.
  size_t First(const std::string& name) const {
    return static_cast<size_t>(
        std::lower_bound(keys.begin(), keys.end(), std::make_pair(name + ",", uint32_t{0})) -
        keys.begin());
  }
  bool Has(const std::string& name) const {
    const size_t i = First(name);
    return i < keys.size() && StartsWith(keys[i].first, name + ",");
  }
  void MarkUsed(const std::string& name) {
    // Keys of one dictionary stand side by side in sorted order, so the first key without the
    // prefix ends the run.
    for (size_t i = First(name); i < keys.size() && StartsWith(keys[i].first, name + ","); ++i)
      used[i] = true;
  }
  // Needs the exact key, letter case included; 0 means the section has no such key.
  uint32_t LineOf(const std::string& key) const {
    const auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, uint32_t{0}));
    return it != keys.end() && it->first == key ? it->second : 0;
  }
};

// An absent section gives an empty result and no finding here; the rules that name its
// dictionaries are reported later. front is true for Dict2GT and only switches off the NULL and
// NIL warning. Entries with warnings are still kept as keys.
DictionaryKeys ReadDictionary(CheckContext& c, const char* section, bool front) {
  DictionaryKeys d;
  const OutlineSection* s = c.outline.Find(section);
  if (!s) return d;
  std::map<std::string, uint32_t> seen;
  for (const OutlineEntry& e : s->entries) {
    if (!FirstOfItsKey(c, seen, e, e.key)) continue;
    if (e.key.find(',') == std::string::npos)
      c.findings.Warning(e.line, "the key " + Quote(e.key) +
                                     " has no \",\": no lookup (dictionary,value) reaches it");
    // The checks below judge only the part that is read: for the line "x,1=a=b" the value is "a"
    // and the unread rest is "=b".
    const std::string value = MappingShortValue(e.value);
    if (value.size() < e.value.size())
      c.findings.Warning(e.line, "the text from the second \"=\" on is not read: " +
                                     Quote(e.value.substr(value.size())));
    // The 63 in the message is a literal, so a change of kDictValueWidth must change it too.
    if (value.size() > static_cast<size_t>(kDictValueWidth))
      c.findings.Warning(e.line, "the translation " + Quote(value) + " is " +
                                     std::to_string(value.size()) +
                                     " bytes: only the first 63 are kept");
    if (value.empty())
      c.findings.Warning(e.line, "the translation is empty: the entry acts as if it were missing");
    // Exact case only: "null" gives no warning.
    if (!front && (value == "NULL" || value == "NIL"))
      c.findings.Warning(e.line, "in [Dict2KW] " + value +
                                     " is no empty value: the answer gets the text " + value);
    d.keys.emplace_back(e.key, e.line);
  }
  std::sort(d.keys.begin(), d.keys.end());
  d.used.assign(d.keys.size(), false);
  return d;
}

// The counter answer fields a Dict2KW dictionary reads through FieldValue and AddDicField.
void CheckAnswerDictionaryFields(CheckContext& c, const DictionaryKeys& d, const NameUse& use,
                                 std::set<std::pair<uint32_t, std::string>>& done) {
  // Without known columns there is nothing to compare a field with.
  if (!use.columns) return;
  const AnswerScope scope{use.columns, use.source};
  auto check = [&](const std::string& key, const std::string& field) {
    const uint32_t line = d.LineOf(key);
    // One report per dictionary line and field map: two columns of the same map do not repeat it,
    // but another map is checked again, since its row may hold other columns. The insertion comes
    // last, so a skipped field does not use up the pair.
    if (line == 0 || field.empty() || !done.emplace(line, use.section).second) return;
    CheckColumn(c, line, scope, field,
                Quote(key) + " (dictionary of line " + std::to_string(use.line) + ")");
  };
  if (const std::string* f = c.tables.lstDict2KW.Get(use.name + ",FieldValue"))
    check(use.name + ",FieldValue", *f);
  if (const std::string* a = c.tables.lstDict2KW.Get(use.name + ",AddDicField")) {
    // Without "#" the whole value is the field. With "#", the second item is the field unless the
    // first is "2": "FID_X" and "1#FID_X" both check FID_X, "2#FID_X" checks nothing.
    if (a->find('#') == std::string::npos) {
      check(use.name + ",AddDicField", *a);
    } else if (GetSplitFieldTrim(*a, 0, '#') != "2") {
      check(use.name + ",AddDicField", GetSplitFieldTrim(*a, 1, '#'));
    }
  }
}

void ReportUnused(CheckContext& c, const DictionaryKeys& d, const char* section) {
  std::map<std::string, std::pair<uint32_t, size_t>> unused;  // name before "," -> line, count
  for (size_t i = 0; i < d.keys.size(); ++i) {
    if (d.used[i] || d.keys[i].first.find(',') == std::string::npos) continue;
    auto& u = unused[GetSplitField(d.keys[i].first, 0, ',')];
    if (u.second == 0 || d.keys[i].second < u.first) u.first = d.keys[i].second;
    ++u.second;
  }
  for (const auto& [name, u] : unused)
    c.findings.Warning(u.first, "no rule uses the dictionary " + Quote(name) + " of [" + section +
                                    "] (" + std::to_string(u.second) +
                                    (u.second == 1 ? " entry)" : " entries)"));
}

// The front function of a FilterRec key "<F>" or an SPRule key "F|col".
bool FrontOfKey(const std::string& text, int32_t& front) {
  // The round trip accepts only the plain decimal form, so "0302" and "+302" are refused even if
  // they parse.
  return TryStrToInt(text, front) && std::to_string(front) == text;
}

}  // namespace

// Works on the dictionary names the rule checks have collected in c, so it must run after them;
// with empty lists every dictionary would be reported as unused.
void CheckDictionaries(CheckContext& c) {
  DictionaryKeys gt = ReadDictionary(c, "Dict2GT", true);
  DictionaryKeys kw = ReadDictionary(c, "Dict2KW", false);
  for (const NameUse& u : c.gtDictionaries) {
    // The error goes to the line of the rule, since a missing dictionary has no line of its own.
    if (gt.Has(u.name))
      gt.MarkUsed(u.name);
    else
      c.findings.Error(u.line, "the dictionary " + Quote(u.name) +
                                   " is not in [Dict2GT]: every request of it fails");
  }
  // Shared by all uses, so a field is reported once per field map however many columns lead to it.
  std::set<std::pair<uint32_t, std::string>> done;
  for (const NameUse& u : c.kwDictionaries) {
    if (!kw.Has(u.name)) {
      c.findings.Error(u.line, "the dictionary " + Quote(u.name) +
                                   " is not in [Dict2KW]: the column is always empty");
      continue;
    }
    kw.MarkUsed(u.name);
    CheckAnswerDictionaryFields(c, kw, u, done);
  }
  // Has to follow both loops, which set the used marks.
  ReportUnused(c, gt, "Dict2GT");
  ReportUnused(c, kw, "Dict2KW");
}

// Checks each filter's key, route and condition first, then its columns against every counter
// answer the front function can get. It needs the routes and the fetched columns in c to be filled
// before.
void CheckFilters(CheckContext& c) {
  const OutlineSection* s = c.outline.Find("FilterRec");
  if (!s) return;
  std::map<std::string, uint32_t> seen;
  std::set<std::string> done;
  for (const OutlineEntry& e : s->entries) {
    if (!FirstOfItsKey(c, seen, e, UpperCase(e.key))) continue;
    int32_t front = 0;
    // More than two characters means something stands between the brackets: "<302>" leaves "302",
    // while "<>" is refused.
    const bool bracketed = e.key.size() > 2 && e.key.front() == '<' && e.key.back() == '>';
    if (!bracketed || !FrontOfKey(e.key.substr(1, e.key.size() - 2), front)) {
      c.findings.Error(e.line, "the key " + Quote(e.key) +
                                   " is no front function number in angle brackets (<302>): the "
                                   "filter is never used");
      continue;
    }
    if (!c.routed.count(front)) {
      c.findings.Error(e.line, "front function " + std::to_string(front) +
                                   " has no route: the filter is never used");
      continue;
    }
    const FilterRecParts parts = FilterRecPartsOf(e.value);
    if (parts.columns.empty())
      c.findings.Error(e.line, "the filter names no counter answer columns in item 1");
    // A wrong condition does not end the entry's checks, so its columns are still compared below.
    if (!IsFilterCondition(parts.cond))
      c.findings.Error(e.line, "the condition " + Quote(parts.cond) +
                                   " is none of LIKE, =, POS, NOT (exact case): no row is dropped");
    if (Trim(parts.compare).empty())
      c.findings.Warning(e.line, "the comparison value (item 3) is empty: no row is dropped");
    // One front function may be routed to several counter functions; done lets each counter
    // through once per filter.
    for (const Route& r : c.routes) {
      if (r.front != front || !done.insert(r.counter).second) continue;
      AnswerScope scope;
      if (front == kCombinedFrontFunction) {
        // Static because scope keeps a pointer to the set, which must outlive this block.
        static const std::set<std::string> combined(std::begin(kCombined716Columns),
                                                    std::end(kCombined716Columns));
        scope = AnswerScope{&combined, "the merged answer of 716"};
      } else {
        const auto f = c.fetched.find(UpperCase(r.counter));
        // A counter whose answer columns are not known is skipped, since no column could be
        // judged.
        if (f == c.fetched.end()) continue;
        scope = AnswerScope{&f->second, "[AnswerFieldList_" + r.counter + "]"};
      }
      for (const std::string& col : parts.columns)
        CheckColumn(c, e.line, scope, col, "the filter", "every answer fails");
    }
    // The next filter must check its counters afresh, even those this one has seen.
    done.clear();
  }
}

// Works in two passes: from the rules to the [SPRule] entries they name, then from the entries
// back to the rules. The first pass fills usedKeys, which the second needs to find entries no
// column uses.
void CheckSelectionRules(CheckContext& c) {
  std::set<std::string> usedKeys;
  std::set<std::string> reported;
  for (const NameUse& u : c.spRules) {
    usedKeys.insert(UpperCase(u.name));
    const std::string value = c.tables.lstSPRule.Value(u.name);
    const char* tag = u.spex ? "<SPEX>" : "<SP>";
    // An entry with nothing after its "=" is treated like a missing one.
    if (value.empty()) {
      c.findings.Error(u.line, std::string(tag) + " finds no [SPRule] entry " + Quote(u.name) +
                                   ": the column is always empty");
      continue;
    }
    // The entry the lookup returned, for the line of messages about it.
    uint32_t line = u.line;
    // The value is compared along with the key because a key may be repeated, and the findings
    // belong to the entry the lookup took. If none matches, the line of the rule stays.
    if (const OutlineSection* s = c.outline.Find("SPRule"))
      for (const OutlineEntry& e : s->entries)
        if (SameText(e.key, u.name) && e.value == value) {
          line = e.line;
          break;
        }
    // One report per entry, tag and field map. Another map using the same entry is checked again,
    // as its answer row may differ.
    if (!reported.insert(std::to_string(line) + tag + u.section).second) continue;
    const SPRuleParts p = SPRulePartsOf(value, u.spex);
    const AnswerScope scope{u.columns, u.source};
    const std::string what = std::string(tag) + " " + Quote(u.name);
    if (Trim(p.field).empty()) {
      c.findings.Error(line, what + " names no counter answer field in item 1");
      continue;
    }
    CheckColumn(c, line, scope, p.field, what);
    // An empty target, or one that starts with "#", is not looked up as a column.
    if (!p.target.empty() && p.target[0] != '#') CheckColumn(c, line, scope, p.target, what);
    if (u.spex) {
      if (!p.def.empty() && p.def[0] != '#') CheckColumn(c, line, scope, p.def, what);
      // Compared untrimmed, so " =" is warned about here, whereas the <SP> branch below trims its
      // comparison first.
      if (!p.cmp.empty() && p.cmp != "=")
        c.findings.Warning(line, what + ": the comparison " + Quote(p.cmp) +
                                     " is neither empty nor \"=\": the column is always the "
                                     "value of " +
                                     Quote(p.field));
      continue;
    }
    const std::string cmp = Trim(p.cmp);
    // Only whether the parse succeeds matters; the number itself is not used.
    int64_t whole = 0;
    // An empty comparison takes any text except an empty one, while 1 to 4 need a whole number:
    // "1.5" passes with an empty comparison and is an error with 3.
    if (cmp.empty()) {
      if (p.cval.empty())
        c.findings.Error(line, what + " has no comparison value: the default is always used");
    } else if (cmp != "1" && cmp != "2" && cmp != "3" && cmp != "4") {
      c.findings.Error(line, what + ": the comparison " + Quote(p.cmp) +
                                 " is none of empty, 1 (>), 2 (<), 3 (>=), 4 (<=): the default "
                                 "is always used");
    } else if (!TryStrToInt64(p.cval, whole)) {
      c.findings.Error(line, what + ": comparison " + cmp + " needs a whole number, not " +
                                 Quote(p.cval) + ": the default is always used");
    }
  }

  const OutlineSection* s = c.outline.Find("SPRule");
  if (!s) return;
  std::map<std::string, const OutlineEntry*> seen;
  for (const OutlineEntry& e : s->entries) {
    // Keeps the first entry of each key, not just its line, because a repeat is judged by
    // comparing values. Keys that differ only in letter case count as the same.
    const auto [it, added] = seen.emplace(UpperCase(e.key), &e);
    if (!added) {
      // The list is kept sorted by its whole lines and a lookup takes the first match, so
      // the entry that wins is the one whose line sorts first.
      const bool thisWins = c.tables.lstSPRule.Value(e.key) == e.value &&
                            c.tables.lstSPRule.Value(e.key) != it->second->value;
      c.findings.Warning(e.line, "key " + Quote(e.key) + " repeats the one of line " +
                                     std::to_string(it->second->line) +
                                     (thisWins ? ": this one is used, that one never"
                                               : ": that one is used, this one never"));
      continue;
    }
    int32_t front = 0;
    // The "|" is tested separately because the first item of a bare "302" would pass as a number.
    if (!FrontOfKey(GetSplitField(e.key, 0, '|'), front) || e.key.find('|') == std::string::npos) {
      c.findings.Error(e.line, "the key " + Quote(e.key) +
                                   " is no front function|column: the entry is never used");
      continue;
    }
    // Comes before the usedKeys test, so a missing route is named as the cause instead of a
    // missing column.
    if (!c.routed.count(front)) {
      c.findings.Error(e.line, "front function " + std::to_string(front) +
                                   " has no route: the entry is never used");
      continue;
    }
    if (!usedKeys.count(UpperCase(e.key)))
      c.findings.Error(e.line, "no <SP> or <SPEX> column " + Quote(GetSplitField(e.key, 1, '|')) +
                                   " in the answer field maps of " + std::to_string(front) +
                                   ": the entry is never used");
  }
}

}  // namespace zelk::kwcheck
