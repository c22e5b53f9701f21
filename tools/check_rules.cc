/*
 * Judges the parts of field-map entries that do not depend on one rule form: widths, stray items,
 * unknown tags, answer columns and arithmetic expressions. Findings go to the context passed in,
 * except that TagProblem returns its text, empty for no problem, so the caller can choose the line
 * and whether to go on. CheckExpression passes its named operands to CheckColumn when it is given
 * an answer scope. No state is kept here between calls.
 */
#include "tools/check_rules.h"

#include <algorithm>
#include <vector>

#include "common/error.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "mapping/request_rules.h"

namespace zelk::kwcheck {

namespace {

const char* const kRequestTags[] = {"<FORMATDATETIME>", "<INTTODATE>", "<VALUES>", "<WTFS>",
                                    "<SELECT>",         "<ISNULL>",    "<KPDECP>", "<GETCOL>",
                                    "<ARITHMETIC>",     "<KHH>"};
const char* const kAnswerTags[] = {"<TRIM>",  "<ABS>",   "<RIGHTSTR>", "<FORMAT>",
                                   "<SPEX>",  "<SP>",    "<ARITEX>",   "<COPYANDSTRREPLACE>",
                                   "<POSTR>", "<DIC>",   "<SELECTEX>", "<SUM>",
                                   "<SPACE>", "<FLOAT>", "<TODAY>",    "<CURRENTTIME>",
                                   "<DEAL>",  "<POS>",   "<ELSE>",     "<Field>",
                                   "<DIV>",   "<BAR>"};

template <size_t N>
const char* FindTag(const char* const (&tags)[N], const std::string& tag, bool exact) {
  for (const char* t : tags)
    if (exact ? tag == t : SameText(tag, t)) return t;
  return nullptr;
}

// The counter answer field nearest to name but for its letter case.
std::string OtherCase(const std::set<std::string>& columns, const std::string& name) {
  for (const std::string& c : columns)
    if (SameText(c, name)) return c;
  return "";
}

// Same order as the texts in CheckFieldMapWidths and the labels handed to it; one byte of each
// array is for the terminating zero.
constexpr size_t kWidths[7] = {
    sizeof(TFieldMapRec::sFieldName) - 1, sizeof(TFieldMapRec::sType) - 1,
    sizeof(TFieldMapRec::sKWField) - 1,   sizeof(TFieldMapRec::sDefaultValue) - 1,
    sizeof(TFieldMapRec::sDic) - 1,       sizeof(TFieldMapRec::sNotNull) - 1,
    sizeof(TFieldMapRec::sComStr) - 1};

}  // namespace

// Without a list of columns nothing can be said, so nothing is reported. A name that differs just
// in letter case is still an error, with the spelling found added as a hint.
void CheckColumn(CheckContext& c, uint32_t line, const AnswerScope& scope, const std::string& name,
                 const std::string& what, const std::string& consequence) {
  if (!scope.columns || scope.columns->count(name)) return;
  std::string text = what + " reads the counter answer field " + Quote(name) + ", which " +
                     scope.source + " does not hold";
  const std::string other = OtherCase(*scope.columns, name);
  if (!other.empty()) text += " (it holds " + Quote(other) + ": names match with exact case)";
  if (!consequence.empty()) text += ": " + consequence;
  c.findings.Error(line, text);
}

void CheckFieldMapWidths(CheckContext& c, const OutlineEntry& e, const FieldMapTexts& x,
                         const char* const (&labels)[7]) {
  const std::string* texts[7] = {&x.name, &x.type, &x.rule, &x.def, &x.dic, &x.notNull, &x.list};
  for (size_t i = 0; i < 7; ++i) {
    if (texts[i]->size() <= kWidths[i]) continue;
    c.findings.Warning(e.line, std::string(labels[i]) + " " + Quote(*texts[i]) + " is " +
                                   std::to_string(texts[i]->size()) + " bytes: only the first " +
                                   std::to_string(kWidths[i]) + " are kept");
  }
  // The first three key items are read, so index 3 is the first stray one: for "a|b|c|x" there are
  // 3 bars and "x" is reported as key item 4. One stray item is enough for a warning. For the
  // value the same search starts at index 5.
  for (int i = 3; i <= static_cast<int>(std::count(e.key.begin(), e.key.end(), '|')); ++i) {
    if (GetSplitFieldTrim(e.key, i, '|').empty()) continue;
    c.findings.Warning(e.line, "key item " + std::to_string(i + 1) + " " +
                                   Quote(GetSplitFieldTrim(e.key, i, '|')) + " is not read");
    break;
  }
  for (int i = 5; i <= static_cast<int>(std::count(e.value.begin(), e.value.end(), '|')); ++i) {
    if (GetSplitFieldTrim(e.value, i, '|').empty()) continue;
    c.findings.Warning(e.line, "value item " + std::to_string(i + 1) + " " +
                                   Quote(GetSplitFieldTrim(e.value, i, '|')) + " is not read");
    break;
  }
}

// Looks at the first "<" and reports whatever tag it opens, known or not, so it suits text in
// which no tag should be left. The tables just improve the message: on the answer side "<trim>"
// brings up <TRIM>, and "<KHH>" is named as a tag of the request rules.
std::string TagProblem(const std::string& text, bool answerSide) {
  const size_t open = text.find('<');
  if (open == std::string::npos) return "";
  const size_t close = text.find('>', open);
  if (close == std::string::npos) return "unclosed \"<\" in " + Quote(text);
  const std::string tag = text.substr(open, close - open + 1);
  std::string problem = "unknown tag " + tag;
  const char* same =
      answerSide ? FindTag(kAnswerTags, tag, false) : FindTag(kRequestTags, tag, false);
  if (same) return problem + " (tags are matched with exact case: " + same + ")";
  const char* other =
      answerSide ? FindTag(kRequestTags, tag, false) : FindTag(kAnswerTags, tag, false);
  if (other)
    return problem + " (" + other + " is a tag of the " + (answerSide ? "request" : "answer") +
           " rules)";
  return problem;
}

void CheckExpression(CheckContext& c, uint32_t line, const std::string& what,
                     const std::string& expression, const AnswerScope* scope) {
  std::vector<ArithmeticOperand> operands;
  try {
    operands = ArithmeticOperands(expression);
  } catch (const Error& e) {
    c.findings.Error(line, what + " " + Quote(expression) +
                               " cannot be computed: operators apply left to right, and a *, / "
                               "or ^ after a + or - fails with \"" +
                               e.what() + "\"");
    return;
  }
  for (const ArithmeticOperand& o : operands) {
    // Comes before text[0] is read, and ends the check because the whole expression fails.
    if (o.text.empty()) {
      c.findings.Error(line, what + " " + Quote(expression) +
                                 " has an empty operand (an operator at its start or end, or two "
                                 "in a row): it always fails");
      return;
    }
    if (o.text[0] == '#') {
      double v = 0;
      if (!TryStrToFloat(o.text.substr(1), v)) {
        c.findings.Warning(line,
                           what + ": the literal " + Quote(o.text) + " is no number: it counts 0");
        continue;
      }
      int64_t whole = 1;
      // With / the literal itself counts, with ^ its rounded value: 0.5 goes to 0 under half-even
      // rounding and is reported, 1.5 goes to 2 and is not.
      if ((o.op == '/' && v == 0) || (o.op == '^' && TryRoundHalfEven(v, whole) && whole == 0))
        c.findings.Error(line, what + " " + Quote(expression) + " divides by 0: it always fails");
      continue;
    }
    if (Trim(o.text) != o.text)
      c.findings.Warning(line, what + ": the operand " + Quote(o.text) +
                                   " has blanks, which are part of the name");
    if (scope) CheckColumn(c, line, *scope, o.text, what);
  }
}

// Splits a section name behind its prefix at the first "_": RequestFields_300_5 with prefixLength
// 14 gives front 300 and counter "5". The prefix must not be longer than the section, or substr
// throws. The outputs are meaningful when the result is true; a number such as "0300" is refused,
// since std::to_string would not spell it so.
bool FieldMapPair(const std::string& section, size_t prefixLength, int32_t& front,
                  std::string& counter) {
  const std::string rest = section.substr(prefixLength);
  const size_t us = rest.find('_');
  if (us == std::string::npos) return false;
  const std::string number = rest.substr(0, us);
  counter = rest.substr(us + 1);
  return TryStrToInt(number, front) && std::to_string(front) == number;
}

}  // namespace zelk::kwcheck
