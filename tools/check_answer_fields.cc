// AnswerFields_ sections: each front answer column's rule kind and arguments, read as
// GetAnswerFieldValue dispatches them, and every counter answer field they read against
// the columns the answer row holds.
#include <algorithm>
#include <map>

#include "common/inter_public.h"
#include "common/number_text.h"
#include "mapping/answer_rules.h"
#include "mapping/selection_rules.h"
#include "tools/check_rules.h"

namespace zelk::kwcheck {

namespace {

// a1 to a4 are the names the rule messages below use too, so a finding on width and one on the
// rule speak of the same argument.
const char* const kLabels[7] = {
    "the column name", "the type", "the rule kind", "a1", "a2", "a3", "a4"};

// Built at the first call and kept until the program ends, so the pointers to it that scopes and
// NameUse records carry stay valid after the section loop has moved on. All callers share the one
// set.
std::set<std::string>& CombinedColumns() {
  static std::set<std::string> columns(std::begin(kCombined716Columns),
                                       std::end(kCombined716Columns));
  return columns;
}

// Bundles what the rule checks need to report on one entry. It holds references only and is built
// as a temporary for a single CheckKind call, so it must not be stored; what has to outlive the
// call is copied into a NameUse.
struct Entry {
  CheckContext& c;
  const OutlineEntry& e;
  const AnswerScope& scope;
  const std::string& section;

  void Error(const std::string& text) const { c.findings.Error(e.line, text); }
  void Warning(const std::string& text) const { c.findings.Warning(e.line, text); }
  void Column(const std::string& name, const std::string& what) const {
    CheckColumn(c, e.line, scope, name, what);
  }
  // An argument that must name something; false (and an error) when blank.
  bool Named(const std::string& text, const std::string& missing) const {
    // Blanks alone count as missing, but the caller goes on with the text untrimmed.
    if (!Trim(text).empty()) return true;
    Error(missing);
    return false;
  }
};

// The form read from a3 decides how a1 is taken: as a list of columns, as one column, or not at
// all when a3 itself lists the columns. CheckKind adds the a1 check that kind 5 needs in that last
// case.
void CheckConvert(const Entry& x, const std::string& kind, const std::string& a1,
                  const std::string& a3) {
  switch (ConvertFormOf(a3)) {
    case ConvertForm::kSum: {
      const std::vector<std::string> names = AnswerColumnNames(a1);
      if (names.empty()) x.Error("<SUM> needs its columns in a1: the column is always 0");
      for (const std::string& n : names) x.Column(n, "<SUM>");
      return;
    }
    case ConvertForm::kSpace:
    case ConvertForm::kFloat:
    case ConvertForm::kPlain:
      // The column is looked up only when a1 names one, so a blank a1 gives one error, not a
      // second one about an unknown column.
      if (x.Named(a1, "kind " + kind +
                          " needs the counter answer field in a1: the column is always a2"))
        x.Column(a1, "kind " + kind);
      return;
    case ConvertForm::kDictionary: {
      // A faulty tag ends the check here, so it is not also recorded as the name of a dictionary.
      const std::string tag = TagProblem(a3, true);
      if (!tag.empty()) {
        x.Error(tag);
        return;
      }
      const std::vector<std::string> names = AnswerColumnNames(a1);
      if (names.empty())
        x.Error("kind " + kind + " with a dictionary needs the counter answer fields in a1");
      for (const std::string& n : names) x.Column(n, "kind " + kind);
      // Only recorded here, for the passes that run after this one. The record takes along the
      // columns and their source, since the scope itself is gone by then.
      x.c.kwDictionaries.push_back(
          NameUse{a3, x.e.line, x.section, x.scope.columns, x.scope.source});
      return;
    }
    case ConvertForm::kColumnDictionary:
      // An empty name ends the check before the dictionary is recorded; the names ahead of it have
      // been looked up by then.
      for (const std::string& n : ColumnDictionaryColumns(a3)) {
        if (n.empty()) {
          x.Error("the column list " + Quote(a3) + " in a3 has an empty name: every answer fails");
          return;
        }
        x.Column(n, "the column list in a3");
      }
      x.c.kwDictionaries.push_back(
          NameUse{a3, x.e.line, x.section, x.scope.columns, x.scope.source});
      return;
  }
}

void CheckCalc(const Entry& x, const std::string& a1) {
  CalcParts parts;
  if (!CalcPartsOf(a1, parts)) {
    x.Error("kind 3 needs left, operator (+, -, *, / or <DIV>) and right in a1, not " + Quote(a1) +
            ": the column is always a2");
    return;
  }
  // Both sides go through the same steps. An empty operand is passed over without a finding.
  for (const std::string* operand : {&parts.left, &parts.right}) {
    if (operand->empty()) continue;
    // A leading # marks a literal: "#2.5" is parsed as 2.5, while "#abc" gets the warning. The
    // continue keeps literals from being looked up as columns.
    if ((*operand)[0] == '#') {
      double v = 0;
      if (!TryStrToFloat(operand->substr(1), v))
        x.Warning("the literal " + Quote(*operand) + " is no number: it counts 0");
      else if (v == 0 && (parts.op == "/" || parts.op == "<DIV>"))
        x.Warning(Quote(a1) + " divides by 0: the column is always a2");
      continue;
    }
    x.Column(*operand, "kind 3");
  }
}

// The number of names in a1 fixes how many comma-separated items each pattern in a3 must have.
// Problems in a1 and a3 are reported apart, except that a blank a1 ends the check, as there is
// nothing to match patterns against.
void CheckDic(const Entry& x, const std::string& a1, const std::string& a3) {
  const std::vector<std::string> names = AnswerColumnNames(a1);
  if (!x.Named(a1, "<DIC> needs its selector columns in a1")) return;
  for (const std::string& n : names) x.Column(n, "<DIC>");
  const std::vector<DicTableEntry> table = DicTableOf(a3);
  if (table.empty()) {
    x.Error("<DIC> has no pattern:result entries in a3: the column is always a2");
    return;
  }
  // pieces is the index of the last piece, counted from 0, and the table's size is the index of
  // the piece where reading stopped. With "1:A;;2:B" and a table of one entry, the search starts
  // at piece 2, finds "2:B" and reports entry 2 as the one without a pattern. A lone ";" at the
  // end gives nothing to find and no warning.
  const int pieces = static_cast<int>(std::count(a3.begin(), a3.end(), ';'));
  for (int k = static_cast<int>(table.size()) + 1; k <= pieces; ++k) {
    if (Trim(GetSplitField(a3, k, ';')).empty()) continue;
    x.Warning("<DIC> entry " + std::to_string(table.size() + 1) +
              " has no pattern: the entries after it are not read");
    break;
  }
  for (const DicTableEntry& d : table) {
    // One more than the commas, so "1,,3" has three items; an empty item counts.
    const size_t items =
        static_cast<size_t>(std::count(d.pattern.begin(), d.pattern.end(), ',')) + 1;
    bool blanks = false;
    for (size_t k = 0; k < items; ++k) {
      const std::string item = GetSplitField(d.pattern, static_cast<int>(k), ',');
      // In "1, 2" the second item is " 2", which differs from its trimmed form. The count is
      // judged first below, so a pattern with both faults gets only the warning on its count.
      blanks = blanks || Trim(item) != item;
    }
    if (items != names.size())
      x.Warning("the <DIC> pattern " + Quote(d.pattern) + " has " + std::to_string(items) +
                " items for " + std::to_string(names.size()) + " columns: it never matches");
    else if (blanks)
      x.Warning("the <DIC> pattern " + Quote(d.pattern) +
                " has blanks beside an item: it never matches");
    // The tag is 7 characters long and is matched with exact case. "<Field>NAME" has NAME looked
    // up as a column; the tag with nothing after it is left alone.
    if (d.result.rfind("<Field>", 0) == 0 && d.result.size() > 7)
      x.Column(Trim(d.result.substr(7)), "<DIC>");
  }
}

// Checks the key columns of a1 first, then each case of a3 for a form that can match, and last the
// column its target names.
void CheckSelectEx(const Entry& x, const std::string& a1, const std::string& a2,
                   const std::string& a3) {
  if (!x.Named(a1, "<SELECTEX> needs its key columns in a1: the column is always empty")) return;
  for (const std::string& n : AnswerColumnNames(a1)) x.Column(n, "<SELECTEX>");
  const std::vector<SelectExCase> cases = SelectExCasesOf(a3);
  // With <DEAL> in a2 the rule may go without cases, so an empty a3 is no error then.
  if (cases.empty() && a2 != "<DEAL>") {
    x.Error("<SELECTEX> has no cases in a3: the column is always a2");
    return;
  }
  // The same search as in CheckDic, but pieces are not trimmed: one that holds only blanks counts
  // as text here.
  const int pieces = static_cast<int>(std::count(a3.begin(), a3.end(), '/'));
  for (int k = static_cast<int>(cases.size()) + 1; k <= pieces; ++k) {
    if (GetSplitField(a3, k, '/').empty()) continue;
    x.Warning("<SELECTEX> case " + std::to_string(cases.size() + 1) +
              " is empty: the cases after it are not read");
    break;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const SelectExCase& k = cases[i];
    // Case i is taken to be piece i of a3, so SelectExCasesOf must keep the order and skip no
    // piece, or messages would quote the wrong case.
    const std::string text = GetSplitField(a3, static_cast<int>(i), '/');
    if (k.pos && k.sub.empty()) {
      x.Warning("the <SELECTEX> case " + Quote(text) +
                " has no text to look for: it never matches");
      continue;
    }
    // Both labels are compared with exact case. They need no "=", so they are told apart before
    // the test for one: "1=:NAME" passes that test, while "1:NAME" is an error.
    const bool labelled = !k.pos && (k.label == "<ELSE>" || k.label == "default");
    if (!k.pos && !labelled && text.find('=') == std::string::npos) {
      x.Error("the <SELECTEX> case " + Quote(text) +
              " is none of value=:target, <POS>text:target, <ELSE>:target, default:target: it "
              "never matches");
      continue;
    }
    if (text.find(':') == std::string::npos)
      x.Warning("the <SELECTEX> case " + Quote(text) + " has no \":\" and no target: it gives a2");
    // A target that starts with # is not looked up as a column, and neither is an empty one.
    if (!k.target.empty() && k.target[0] != '#') x.Column(k.target, "<SELECTEX>");
  }
}

// The record's field names do not tell what an answer rule keeps in them: sKWField holds the rule
// kind, sDefaultValue a1, sDic a2 and sNotNull a3. The names are mapped once here, and the checks
// above speak of a1 to a3 only.
void CheckKind(const Entry& x, const TFieldMapRec& rec, int32_t front, bool frontKnown) {
  const std::string kind = rec.sKWField;
  const std::string col = rec.sFieldName;
  const std::string a1 = rec.sDefaultValue;
  const std::string a2 = rec.sDic;
  const std::string a3 = rec.sNotNull;
  // There is no default case: a kind added to the enumeration without a case here would pass with
  // nothing checked.
  switch (AnswerRuleKindOf(kind)) {
    case AnswerRuleKind::kConvert:
    case AnswerRuleKind::kUnlessConverted:
      CheckConvert(x, kind, a1, a3);
      // For a column dictionary CheckConvert looks only at the names in a3, so a1, which kind 5
      // may leave blank, is looked up here.
      if (AnswerRuleKindOf(kind) == AnswerRuleKind::kUnlessConverted &&
          ConvertFormOf(a3) == ConvertForm::kColumnDictionary && !Trim(a1).empty())
        x.Column(a1, "kind 5");
      return;
    case AnswerRuleKind::kRequestField:
      // Only tested for being blank: it names a field of the request, which the columns of the
      // answer row say nothing about.
      x.Named(a1, "kind 2 needs the request field in a1: the column is always a2");
      return;
    case AnswerRuleKind::kCalc:
      CheckCalc(x, a1);
      return;
    case AnswerRuleKind::kSameName:
      x.Column(col, "kind 4");
      return;
    case AnswerRuleKind::kTrim:
      if (x.Named(a1, "<TRIM> needs the counter answer field in a1: every answer fails"))
        x.Column(a1, "<TRIM>");
      return;
    case AnswerRuleKind::kAbs:
      if (x.Named(a1, "<ABS> needs the counter answer field in a1: the column is always 0"))
        x.Column(a1, "<ABS>");
      // a3 is an optional second column, so a blank one is accepted without a finding.
      if (!Trim(a3).empty()) x.Column(a3, "<ABS>");
      return;
    case AnswerRuleKind::kRightStr: {
      if (x.Named(a1, "<RIGHTSTR> needs the counter answer field in a1: the column is always a2"))
        x.Column(a1, "<RIGHTSTR>");
      int32_t n = 0;
      if (!TryStrToInt(a3, n))
        x.Warning("<RIGHTSTR> needs the number of characters in a3, not " + Quote(a3) +
                  ": the value is not cut");
      return;
    }
    case AnswerRuleKind::kFormat:
      // Must come before the test for "<", which would otherwise report these two words as faulty
      // tags.
      if (a1 == "<TODAY>" || a1 == "<CURRENTTIME>" || Trim(a1).empty()) return;
      if (a1[0] == '<')
        x.Error(TagProblem(a1, true));
      else
        x.Column(a1, "<FORMAT>");
      return;
    case AnswerRuleKind::kSpex:
    case AnswerRuleKind::kSp:
      // The key starts with the front function's number, as in "200|NAME", so without a known
      // number no use can be recorded.
      if (frontKnown)
        x.c.spRules.push_back(NameUse{std::to_string(front) + "|" + col, x.e.line, x.section,
                                      x.scope.columns, x.scope.source,
                                      AnswerRuleKindOf(kind) == AnswerRuleKind::kSpex});
      return;
    case AnswerRuleKind::kAritex:
      CheckExpression(x.c, x.e.line, "<ARITEX>", a1, &x.scope);
      return;
    case AnswerRuleKind::kCopyAndReplace: {
      if (x.Named(a1,
                  "<COPYANDSTRREPLACE> needs the counter answer field in a1: the column is "
                  "always a2"))
        x.Column(a1, "<COPYANDSTRREPLACE>");
      const CopyReplaceArgs args = CopyReplaceArgsOf(a3);
      // The new text is not tested, so replacing the old text with nothing is accepted.
      if (args.start < 0 || args.length < 0 || args.from.empty())
        x.Error("<COPYANDSTRREPLACE> needs start-length-old-new in a3, not " + Quote(a3) +
                ": the column is always a2");
      return;
    }
    case AnswerRuleKind::kPosition:
      return;
    case AnswerRuleKind::kDic:
      CheckDic(x, a1, a3);
      return;
    case AnswerRuleKind::kSelectEx:
      CheckSelectEx(x, a1, a2, a3);
      return;
    case AnswerRuleKind::kConstant:
      // Kinds that are not recognised arrive here too. A blank kind is a plain constant; one with
      // "<" in it is reported as a faulty tag, and other text only gets a warning.
      if (Trim(kind).empty()) return;
      if (kind.find('<') != std::string::npos)
        x.Error(TagProblem(kind, true));
      else
        x.Warning("unknown rule kind " + Quote(kind) + ": the column is the constant of a2");
      return;
  }
}

}  // namespace

// Settles for each section which columns its answer rows hold, then checks each entry's widths,
// name and rule against them. It reads c.reached and c.fetched, so the passes that fill them must
// have run.
void CheckAnswerFields(CheckContext& c) {
  static const char kPrefix[] = "ANSWERFIELDS_";
  for (const OutlineSection& s : c.outline.Sections()) {
    if (!s.read || s.folded.rfind(kPrefix, 0) != 0) continue;
    int32_t front = 0;
    std::string counter;
    const bool frontKnown = FieldMapPair(s.name, sizeof kPrefix - 1, front, counter);
    AnswerScope scope;
    // The merged columns apply only when a route reads this section; otherwise a section of 716 is
    // checked against its counter function's own list, like the others.
    if (frontKnown && front == kCombinedFrontFunction && c.reached.count(s.folded)) {
      scope.columns = &CombinedColumns();
      scope.source = "the merged answer of 716";
    } else {
      const auto it = c.fetched.find(UpperCase(counter));
      // When no list is found, columns stays null, which means not known rather than empty. The
      // pointer goes into NameUse records as well; std::map does not move its elements on
      // insertion, so it holds as long as the element is not erased.
      if (it != c.fetched.end()) scope.columns = &it->second;
      scope.source = "[AnswerFieldList_" + counter + "]";
    }
    std::map<std::string, uint32_t> columns;
    for (const OutlineEntry& e : s.entries) {
      const FieldMapTexts texts = FieldMapEntryTexts(e.key, e.value);
      const TFieldMapRec rec = FieldMapRecOf(texts);
      CheckFieldMapWidths(c, e, texts, kLabels);
      // The entry is not skipped: its rule is still checked, and the test on repeats leaves
      // nameless entries out.
      if (texts.name.empty()) c.findings.Error(e.line, "no front answer column name in the key");
      const auto [it, added] = columns.emplace(rec.sFieldName, e.line);
      if (!added && !texts.name.empty())
        c.findings.Warning(e.line, "the column " + Quote(rec.sFieldName) +
                                       " repeats the one of line " + std::to_string(it->second) +
                                       ": both are written, a host reading by name gets that one");
      CheckKind(Entry{c, e, scope, s.name}, rec, front, frontKnown);
    }
  }
}

}  // namespace zelk::kwcheck
