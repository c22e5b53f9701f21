// RequestFields_ sections: each entry's counter field, code, type and rule, read as
// GetFieldList stores it and GetFiledByConfig takes it apart.
#include <algorithm>
#include <unordered_map>

#include "common/date_time.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "mapping/request_rules.h"
#include "tools/check_rules.h"

namespace zelk::kwcheck {

namespace {

// In the order in which CheckFieldMapWidths lines up the texts and their widths; a label moved
// here would name the wrong item.
const char* const kLabels[7] = {
    "the counter field name", "the type",          "the rule", "the default",
    "the dictionary",         "the not-null item", "the list"};

// Tags that must make up the whole rule, and tags that must open it.
const char* const kWholeTags[] = {"<FORMATDATETIME>", "<INTTODATE>", "<WTFS>", "<ARITHMETIC>",
                                  "<KHH>"};
const char* const kOpeningTags[] = {"<SELECT>", "<ISNULL>", "<KPDECP>", "<GETCOL>"};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A field name of the list form that holds "<": a tag written where none is read.
std::string ListTagProblem(const std::string& name) {
  // Both tables are searched before TagProblem is asked, because that calls whatever tag it finds
  // unknown and would blame the letter case of a correctly spelled one.
  for (const char* t : kWholeTags)
    if (name.find(t) != std::string::npos)
      return std::string(t) + " takes the whole rule: " + Quote(name) +
             " is read as a request field name";
  for (const char* t : kOpeningTags)
    if (name.find(t) != std::string::npos)
      return std::string(t) + " must open the rule: " + Quote(name) +
             " is read as a request field name";
  return TagProblem(name, false);
}

// Checks a rule that is a comma-separated list of request fields. The first loop stops at the
// first empty field or bad tag; the second looks for fields stranded behind the empty one. For
// "A,B,,C" i stops at 2, there are 3 commas, and k = 3 finds "C", so field 3 is reported as empty.
// For "A,B," k would start at 3 with 2 commas, so a trailing comma gives no warning.
void CheckListRule(CheckContext& c, const OutlineEntry& e, const TFieldMapRec& rec,
                   const std::string& section) {
  const std::string rule = rec.sKWField;
  int i = 0;
  for (;; ++i) {
    const std::string name = GetSplitFieldTrim(rule, i, ',');
    if (name.empty()) break;
    const std::string problem = ListTagProblem(name);
    if (!problem.empty()) {
      c.findings.Error(e.line, problem);
      return;
    }
  }
  for (int k = i + 1; k <= static_cast<int>(std::count(rule.begin(), rule.end(), ',')); ++k) {
    if (GetSplitFieldTrim(rule, k, ',').empty()) continue;
    c.findings.Warning(e.line, "field " + std::to_string(i + 1) +
                                   " of the rule is empty: the fields after it are not read");
    break;
  }
  const std::string dic = Trim(rec.sDic);
  if (!dic.empty())
    c.gtDictionaries.push_back(NameUse{rec.sDic, e.line, section, nullptr, "", false});
  const std::string notNull = rec.sNotNull;
  if (!notNull.empty() && notNull != "1")
    c.findings.Warning(e.line,
                       "the not-null item " + Quote(notNull) + " is not 1: it has no effect");
}

// Picks the checks by rule form and returns early where an error makes the later ones pointless.
// The texts come from the record, already cut to their widths, so the verdict is on what is kept
// and not on what the file says.
void CheckRule(CheckContext& c, const OutlineEntry& e, const TFieldMapRec& rec,
               const std::string& section) {
  const std::string rule = rec.sKWField;
  const std::string def = rec.sDefaultValue;
  const std::string dic = rec.sDic;
  const std::string after = RuleTagArgument(rule);
  // Reports and hands the condition back, so that a case can return on it or chain the next check
  // with ||.
  auto needs = [&](bool missing, const std::string& text) {
    if (missing) c.findings.Error(e.line, text);
    return missing;
  };
  switch (RequestRuleFormOf(rule)) {
    case RequestRuleForm::kDefault:
    case RequestRuleForm::kWtfs:
      return;
    case RequestRuleForm::kDateTime: {
      const std::string letters = UnknownDateLetters(def);
      if (!letters.empty())
        c.findings.Error(e.line, "the date pattern " + Quote(def) +
                                     " has letters it does not know (" + letters +
                                     "): they are copied as they are");
      return;
    }
    case RequestRuleForm::kIntToDate:
      needs(Trim(dic).empty(),
            "<INTTODATE> needs the request field in item 3: the default is always used");
      return;
    case RequestRuleForm::kValues:
      if (needs(!StartsWith(rule, "<VALUES>"),
                "<VALUES> must open the rule: the value list is read from its 9th character on"))
        return;
      needs(Trim(dic).empty(),
            "<VALUES> needs the request field in item 3: the default is always used");
      return;
    case RequestRuleForm::kSelect: {
      if (needs(Trim(dic).empty(),
                "<SELECT> needs the selector field in item 3: the default is always used"))
        return;
      const std::vector<SelectPair> pairs = SelectPairsOf(rule);
      if (needs(pairs.empty(), "<SELECT> has no value=field pairs: the default is always used"))
        return;
      for (const SelectPair& p : pairs) {
        if (needs(p.field.empty(), "the <SELECT> pair for " + Quote(p.value) +
                                       " names no request field after \"=\""))
          return;
        if (needs(p.value.empty(), "a <SELECT> pair has no value before \"=\": it is never chosen"))
          return;
      }
      // Part pairs.size() is the empty one that ended the pairs, so the search starts one later.
      // With the argument "1=A,,2=B" one pair is read, there are 2 commas, and k = 2 finds "2=B":
      // pair 2 is reported as empty.
      const int more = static_cast<int>(std::count(after.begin(), after.end(), ','));
      for (int k = static_cast<int>(pairs.size()) + 1; k <= more; ++k) {
        if (GetSplitFieldTrim(after, k, ',').empty()) continue;
        c.findings.Warning(e.line, "<SELECT> pair " + std::to_string(pairs.size() + 1) +
                                       " is empty: the pairs after it are not read");
        break;
      }
      return;
    }
    case RequestRuleForm::kIsNull:
      // || skips the second check when the first has reported, so the entry gets one error here.
      needs(Trim(dic).empty(), "<ISNULL> needs the first request field in item 3") ||
          needs(Trim(after).empty(), "<ISNULL> needs the second request field after the tag");
      return;
    case RequestRuleForm::kKeepDecimal: {
      if (needs(Trim(after).empty(),
                "<KPDECP> needs the request field after the tag: the default is always used"))
        return;
      int32_t n = 0;
      needs(!TryStrToInt(dic, n), "<KPDECP> needs the number of decimals in item 3, not " +
                                      Quote(dic) + ": the value is not cut");
      return;
    }
    case RequestRuleForm::kGetCol:
      if (needs(Trim(after).empty(),
                "<GETCOL> needs the request field after the tag: the default is always used"))
        return;
      needs(GetColArgsOf(dic).index == -1, "<GETCOL> needs separator,index in item 3, not " +
                                               Quote(dic) + ": the default is always used");
      return;
    case RequestRuleForm::kArithmetic:
      // No answer scope: the operands are not looked up among counter answer fields.
      CheckExpression(c, e.line, "<ARITHMETIC>", dic, nullptr);
      return;
    case RequestRuleForm::kConditional:
      // A rule such as "A,1,B" gets this warning alone: its fields 1 and 2 are "1" and "B",
      // neither of them empty.
      if (GetSplitField(rule, 0, ',') != "1")
        c.findings.Warning(e.line, "the rule holds \",1,\" and is read as the form 1,field,field");
      needs(GetSplitField(rule, 1, ',').empty() || GetSplitField(rule, 2, ',').empty(),
            "the form 1,field,field needs two request fields");
      return;
    case RequestRuleForm::kList:
      CheckListRule(c, e, rec, section);
      return;
  }
}

// Widths, name and code are judged by the texts x, type and rule by the record made from them. A
// problem with one of the first four does not keep the rule from being checked, so one entry can
// collect several findings.
void CheckEntry(CheckContext& c, const OutlineEntry& e, const FieldMapTexts& x,
                const TFieldMapRec& rec, const std::string& section) {
  CheckFieldMapWidths(c, e, x, kLabels);
  if (x.name.empty()) c.findings.Warning(e.line, "no counter field name in the key");
  int32_t code = 0;
  if (x.code.empty())
    c.findings.Error(e.line, "no field code in the key: the field is set with code 0");
  else if (!TryStrToInt(x.code, code))
    c.findings.Error(e.line, "the field code " + Quote(x.code) +
                                 " is no whole number: the field is set with code 0");
  // Starting at 3 lets an empty type through: the parse is skipped and the range test sees 3.
  int32_t type = 3;
  const std::string typeText = rec.sType;
  if (!typeText.empty() && !TryStrToInt(typeText, type))
    c.findings.Error(e.line,
                     "the type " + Quote(typeText) + " is no number: it is read as 3 (text)");
  else if (type < 1 || type > 4)
    c.findings.Error(e.line, "the type " + typeText +
                                 " is none of 1 (integer), 2 (floating point), 3 (text), "
                                 "4 (encoded text): every request fails");
  // Request building fills these two itself.
  if (std::string(rec.sKWField) == "<KHH>" || std::string(rec.sFieldName) == "FID_BROWINDEX")
    return;
  CheckRule(c, e, rec, section);
}

// A counter field set twice, by name or by code.
class Duplicates {
 public:
  void Check(CheckContext& c, const OutlineEntry& e, const FieldMapTexts& x,
             const TFieldMapRec& rec) {
    uint32_t first = 0;
    const auto n = names_.emplace(rec.sFieldName, e.line);
    if (!n.second && !x.name.empty()) first = n.first->second;
    const auto k = codes_.emplace(rec.iFieldCode, e.line);
    if (!k.second && rec.iFieldCode != 0 && first == 0) first = k.first->second;
    if (first != 0)
      c.findings.Warning(e.line, "this sets the counter field of line " + std::to_string(first) +
                                     " again: both are set, this one last");
  }

 private:
  std::unordered_map<std::string, uint32_t> names_;
  std::unordered_map<int32_t, uint32_t> codes_;
};

}  // namespace

void CheckRequestFields(CheckContext& c) {
  static const char kPrefix[] = "REQUESTFIELDS_";
  for (const OutlineSection& s : c.outline.Sections()) {
    // folded is in upper case, so the prefix matches however the file spells it.
    if (!s.read || s.folded.rfind(kPrefix, 0) != 0) continue;
    // New for each section, so the same counter field in two sections is no repeat.
    Duplicates duplicates;
    for (const OutlineEntry& e : s.entries) {
      const FieldMapTexts x = FieldMapEntryTexts(e.key, e.value);
      const TFieldMapRec rec = FieldMapRecOf(x);
      CheckEntry(c, e, x, rec, s.name);
      duplicates.Check(c, e, x, rec);
    }
  }
}

}  // namespace zelk::kwcheck
