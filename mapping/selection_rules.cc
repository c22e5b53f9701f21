/*
 * Picks the text for one answer column by rules that compare fields in the answer's first section.
 * Two selectors fetch their rule from lstSPRule by function number and column, and two get it as
 * arguments. Each reads the compared fields, chooses a target and returns literal text, the value
 * of a named field or a default; how a literal is told from a field name differs between them. The
 * splitting helpers are shared, but the case and dictionary selectors split entry by entry and
 * stop at the first match.
 */
#include "mapping/selection_rules.h"

#include <vector>

#include "common/byte_text.h"
#include "common/error.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "log/write_log.h"

namespace zelk {

namespace {

std::string RuleOf(const MappingTables& t, int frontFuncNo, const std::string& col) {
  return t.lstSPRule.Value(std::to_string(frontFuncNo) + "|" + col);
}

// The text after the first sep of s ("" without one).
std::string After(const std::string& s, char sep) {
  const size_t at = s.find(sep);
  return at == std::string::npos ? "" : s.substr(at + 1);
}

// The text before the first sep of s (all of s without one).
std::string Before(const std::string& s, char sep) { return s.substr(0, s.find(sep)); }

// <SP> comparisons "1" to "4" of two whole numbers; false when either is none.
bool CompareWhole(const std::string& cmp, const std::string& v, const std::string& cval) {
  int64_t a = 0;
  int64_t b = 0;
  if (!TryStrToInt64(v, a) || !TryStrToInt64(cval, b)) return false;
  if (cmp == "1") return a > b;
  if (cmp == "2") return a < b;
  if (cmp == "3") return a >= b;
  // Only "4" gets here, because the caller passes no code other than "1" to "4".
  return a <= b;
}

}  // namespace

// The layout is "field,cval|target|def|cmp": "a,1|b|#0|=" gives field a, cval 1, target b, def #0
// and cmp "=". spex changes how field, cval and cmp are split, while target and def are taken the
// same way in both forms.
SPRuleParts SPRulePartsOf(const std::string& rule, bool spex) {
  SPRuleParts parts;
  const std::string p0 = GetSplitField(rule, 0, '|');
  parts.target = GetSplitField(rule, 1, '|');
  parts.def = GetSplitField(rule, 2, '|');
  if (spex) {
    parts.cmp = GetSplitFieldTrim(rule, 3, '|');
    parts.field = GetSplitFieldTrim(p0, 0, ',');
    parts.cval = GetSplitFieldTrim(p0, 1, ',');
  } else {
    parts.cmp = GetSplitField(rule, 3, '|');
    parts.field = GetSplitField(p0, 0, ',');
    parts.cval = GetSplitField(p0, 1, ',');
  }
  return parts;
}

// "<POS>ab:x" gives sub "ab" and target "x". In the other form value and label are cut from the
// same text: "1=A:b" gives value "1", label "1=A" and target "b", while "<ELSE>:b" has no "=", so
// its value is the whole text and its label "<ELSE>".
SelectExCase SelectExCaseOf(const std::string& c) {
  SelectExCase k;
  k.pos = StartsWith(c, "<POS>");
  if (k.pos) {
    // substr cannot run past the end, since the text starts with these five characters and none of
    // them is a colon.
    k.sub = Before(c, ':').substr(5);
    k.target = GetSplitField(c, 1, ':');
  } else {
    k.value = Before(c, '=');
    k.label = Before(c, ':');
    k.target = After(c, ':');
  }
  return k;
}

// The first empty piece ends the list, so cases behind a double slash are not read.
std::vector<SelectExCase> SelectExCasesOf(const std::string& a3) {
  std::vector<SelectExCase> cases;
  for (int i = 0;; ++i) {
    const std::string c = GetSplitField(a3, i, '/');
    if (c.empty()) break;
    cases.push_back(SelectExCaseOf(c));
  }
  return cases;
}

std::string DicEntryPattern(const std::string& entry) { return Trim(Before(entry, ':')); }

std::string DicEntryResult(const std::string& entry) { return GetSplitFieldTrim(entry, 1, ':'); }

// A blank pattern ends the table, even when further entries follow it.
std::vector<DicTableEntry> DicTableOf(const std::string& a3) {
  std::vector<DicTableEntry> entries;
  for (int i = 0;; ++i) {
    const std::string entry = GetSplitField(a3, i, ';');
    DicTableEntry e{DicEntryPattern(entry), DicEntryResult(entry)};
    if (e.pattern.empty()) break;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string SelectBySPRule(const MappingTables& t, int frontFuncNo, TUnpack& answer,
                           const std::string& col) {
  TUnpackSection& row = answer.Section(0);
  const SPRuleParts parts = SPRulePartsOf(RuleOf(t, frontFuncNo, col), false);
  const std::string& target = parts.target;
  const std::string& def = parts.def;
  const std::string& cmp = parts.cmp;
  const std::string& field = parts.field;
  const std::string& cval = parts.cval;

  std::string v;
  try {
    v = row.FieldByName(field).AsString();
  } catch (const Error& e) {
    WriteLog("sGtField1:" + field + "," + e.what());
    // Returns def as written: the leading # and the field lookup apply to target only.
    return def;
  }

  bool chosen = false;
  if (Trim(cmp).empty()) {
    // A substring search, so v "1" is found in a cval of "10,2". The empty value is excluded first
    // because find would report it at position 0. Any cmp that is neither blank nor "1" to "4"
    // leaves chosen false and gives def.
    chosen = !v.empty() && cval.find(v) != std::string::npos;
  } else if (cmp == "1" || cmp == "2" || cmp == "3" || cmp == "4") {
    chosen = CompareWhole(cmp, v, cval);
  }
  if (!chosen) return def;
  if (StartsWith(target, "#")) return target.substr(1);
  const TField* f = row.TryFieldByName(target);
  return f ? f->AsString() : def;
}

std::string SelectBySPEXRule(const MappingTables& t, int frontFuncNo, TUnpack& answer,
                             const std::string& col) {
  TUnpackSection& row = answer.Section(0);
  const std::string rule = RuleOf(t, frontFuncNo, col);
  if (rule.empty()) return "";
  const SPRuleParts parts = SPRulePartsOf(rule, true);
  const std::string& target = parts.target;
  const std::string& def = parts.def;
  const std::string& cmp = parts.cmp;
  const std::string& field = parts.field;
  const std::string& cval = parts.cval;

  const std::string v = Trim(row.FindField(field).AsString());
  // The added slashes make the search hit whole items only: 1 is found in "/1/2/" but not in
  // "/10/2/". An empty v matches an empty cval.
  const bool match = (cmp.empty() && ("/" + cval + "/").find("/" + v + "/") != std::string::npos) ||
                     (cmp == "=" && v == cval);
  // Without a match the compared field itself is returned, not def; def is used only when the
  // chosen name is empty.
  const std::string& chosen = match ? target : field;
  if (chosen.empty()) {
    if (StartsWith(def, "#")) return def.substr(1);
    if (def.empty()) return "";
    const TField* f = row.TryFieldByName(def);
    return f ? f->AsString() : "";
  }
  if (StartsWith(chosen, "#")) return chosen.substr(1);
  return row.FindField(chosen).AsString();
}

// Joins the values of the fields in a1 with commas and looks for the first case in a3 that matches
// this key. If no target results, a2 is returned, or the key itself when a2 is "<DEAL>".
std::string GetFieldBySELECTAnswer(TUnpack& answer, const std::string& a1, const std::string& a2,
                                   const std::string& a3) {
  TUnpackSection& row = answer.Section(0);
  std::string key;
  for (int i = 0;; ++i) {
    const std::string name = GetSplitFieldTrim(a1, i, ',');
    if (name.empty()) break;
    if (i > 0) key += ',';
    key += row.FindField(name).AsString();
  }
  // Two or more names always put a comma into the key, so only a single empty field or an empty
  // name list ends here.
  if (key.empty()) {
    WriteLog("GetFieldBySELECTAnswer[0]:sFiledName:" + a1 + "=null");
    return "";
  }

  // Cases are read one by one: most keys match one of the first.
  bool found = false;
  std::string target;
  std::string elseTarget;
  for (int i = 0;; ++i) {
    const std::string text = GetSplitField(a3, i, '/');
    if (text.empty()) break;
    const SelectExCase c = SelectExCaseOf(text);
    if (c.pos) {
      if (!c.sub.empty() && key.find(c.sub) != std::string::npos) {
        target = c.target;
        found = true;
        break;
      }
    } else if (c.value == key) {
      target = c.target;
      found = true;
      break;
    } else if (c.label == "<ELSE>") {
      // Set aside, not chosen: cases after <ELSE> can still match, and a later <ELSE> replaces an
      // earlier one.
      elseTarget = c.target;
    }
  }
  if (!found) target = elseTarget;

  if (target.empty()) return a2 == "<DEAL>" ? key : a2;
  if (StartsWith(target, "#")) return target.substr(1);
  std::string result = row.FindField(target).AsString();
  if (!result.empty()) return result;

  WriteLog("GetFieldBySELECTAnswer:GTField[" + target + "] 没有取到值");
  // Runs only when the chosen field was empty. The first case labelled "default" then names a
  // field to read instead, and its value is returned even if empty.
  for (const SelectExCase& c : SelectExCasesOf(a3)) {
    if (c.pos || c.label != "default") continue;
    const std::string& fallback = c.target;
    if (!fallback.empty()) return row.FindField(fallback).AsString();
    WriteLog("GetFieldBySELECTAnswer:GTField[" + key + "] 取到空值");
    return "";
  }
  return "";
}

std::string SelectByDicTable(TUnpack& answer, const std::string& a1, const std::string& a2,
                             const std::string& a3) {
  TUnpackSection& row = answer.Section(0);
  std::vector<std::string> values;
  for (int i = 0;; ++i) {
    const std::string name = GetSplitFieldTrim(a1, i, ',');
    if (name.empty()) break;
    std::string v = Trim(row.FindField(name).AsString());
    // Gives an empty value a visible form that a pattern can name: 1 and an empty field become
    // "1,<>".
    values.push_back(v.empty() ? "<>" : v);
  }

  // Entries are read one by one, and a result only for the entry that matches.
  std::string result;
  for (int i = 0;; ++i) {
    const std::string entry = GetSplitField(a3, i, ';');
    const std::string pattern = DicEntryPattern(entry);
    if (pattern.empty()) break;
    std::string candidate;
    for (size_t k = 0; k < values.size(); ++k) {
      if (k > 0) candidate += ',';
      const bool any = GetSplitFieldTrim(pattern, static_cast<int>(k), ',') == "*";
      // Copying the star lets a plain comparison accept any value in that place: for the pattern
      // "1,*" the values 1 and 2 give the candidate "1,*".
      candidate += any ? "*" : values[k];
    }
    if (candidate == pattern) {
      result = DicEntryResult(entry);
      break;
    }
  }
  // A result of "<>" stands for empty, and like every empty result it ends as a2.
  if (result == "<>") result.clear();
  // The size check requires a name after the mark; a bare "<Field>" is returned as plain text.
  if (StartsWith(result, "<Field>") && result.size() > 7) {
    result = Trim(row.FindField(result.substr(7)).AsString());
  }
  return result.empty() ? a2 : result;
}

}  // namespace zelk
