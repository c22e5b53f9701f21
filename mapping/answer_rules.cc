/*
 * Computes the text of one front answer column from the counter answer's current row.
 * CompileAnswerRule parses a map entry into an AnswerRule, and RunAnswerRule then evaluates that
 * rule by its kind for each row without parsing it again. Results are views into the row, the rule
 * or the caller's scratch, so they hold until the row moves on, the rule is destroyed or scratch
 * is reused. ConvertAnswerField, CalcAnswerField and GetAnswerFieldValue do both steps in one call
 * and return a string of their own.
 */
#include "mapping/answer_rules.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/byte_text.h"
#include "common/comma_text.h"
#include "common/date_time.h"
#include "common/error.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "log/write_log.h"
#include "mapping/answer_assembly.h"
#include "mapping/dictionary.h"
#include "mapping/request_rules.h"
#include "mapping/selection_rules.h"

namespace zelk {

namespace {

// The pieces of s at sep, untrimmed; always at least one.
std::vector<std::string> SplitAll(const std::string& s, char sep) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    // The rest after the last separator is a piece even when empty: "a," gives "a" and "", and
    // empty text gives one empty piece.
    if (at == std::string::npos) {
      items.push_back(s.substr(start));
      return items;
    }
    items.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// Text that is no number counts as 0, so sums and calculations carry on instead of raising.
double NumberOrZero(std::string_view text) { return StrToFloatDef(text, 0); }

// Len gives the end of the text, so nothing here relies on a terminator. No bytes are copied.
std::string_view View(const TField& f) { return std::string_view(f.Value, f.Len); }

// An operand of CalcAnswerField as written: empty 0, "#" a literal, else a column of the row.
AnswerRule::CalcOperand CompileOperand(const std::string& text) {
  AnswerRule::CalcOperand o;
  if (text.empty()) return o;
  if (text[0] == '#') {
    // Literals are converted once at compile time: "#100" becomes the value 100.
    o.value = NumberOrZero(std::string_view(text).substr(1));
    return o;
  }
  o.column = true;
  o.name = text;
  return o;
}

double Operand(TUnpackSection& row, const AnswerRule::CalcOperand& o) {
  if (!o.column) return o.value;
  const TField* f = row.TryFieldByName(o.name);
  // An absent column counts as 0, like text that is no number. In a division that leads Calc to
  // the default.
  return f ? NumberOrZero(TrimmedView(View(*f))) : 0;
}

// The platform's own text for a value that does not round into 64 bits.
int64_t RoundForDiv(double v) {
  int64_t out = 0;
  // Neither Calc nor RunAnswerRule catches this, so one such row ends the whole answer.
  if (!TryRoundHalfEven(v, out)) throw Error("Invalid floating point operation");
  return out;
}

// Puts a prefix before the absolute value of column a1. Column a3 holds the key, and the prefix is
// the text that a4 gives for that key. An absent a1 column reads as empty and so as 0.
std::string AbsWithPrefix(TUnpackSection& row, const std::string& a1, const std::string& a3,
                          const std::string& a4) {
  const double v = std::fabs(NumberOrZero(Trim(row.FindField(a1).AsString())));
  const std::string k = Trim(row.FindField(a3).AsString());
  return CommaTextValue(a4, k) + FloatToStr(v);
}

// The default a2 replaces an absent column, not an empty one. The count is in bytes: 4 of "600000"
// gives "0000", while a count of 0, a negative one or one not below the length leaves the text
// whole.
std::string_view RightStr(TUnpackSection& row, const AnswerRule& r) {
  const TField* f = row.TryFieldByName(r.a1);
  std::string_view s = f ? TrimmedView(View(*f)) : std::string_view(r.a2);
  const int32_t n = r.rightCount;
  if (n > 0 && static_cast<size_t>(n) < s.size())
    s.remove_prefix(s.size() - static_cast<size_t>(n));
  return s;
}

// Digits only, from the current date or time, or from a column (the date-time when empty).
std::string formatField(TUnpackSection& row, const std::string& a1) {
  std::string s;
  if (a1 == "<TODAY>") {
    s = FormatDateTime("YYYYMMDD", Now());
  } else if (a1 == "<CURRENTTIME>") {
    s = FormatDateTime("HHNNSS", Now());
  } else {
    try {
      s = row.FindField(a1).AsString();
      if (s.empty()) s = DateTimeToStr(Now());
    } catch (const Error&) {
      s = DateTimeToStr(Now());
      WriteLog("formatField-sFiledName:" + a1);
    }
  }
  std::string digits;
  // Everything but digits goes, so "2024-01-31" becomes "20240131"; a sign or a decimal point is
  // lost as well.
  for (char c : s) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

std::string CopyAndReplace(TUnpackSection& row, const std::string& a1, const std::string& a2,
                           const CopyReplaceArgs& args) {
  const int32_t start = args.start;
  int32_t length = args.length;
  const std::string& from = args.from;
  const std::string& to = args.to;
  // CopyReplaceArgsOf turns a missing or unreadable start or length into -1, which ends here with
  // the default, as does an empty search text.
  if (start < 0 || length < 0 || from.empty()) return a2;

  std::string s = row.FindField(a1).AsString();
  // Length 0 means up to the end of the text.
  if (length == 0) length = static_cast<int32_t>(s.size());
  if (static_cast<size_t>(start) > s.size()) return a2;
  // start counts from 1, and 0 is taken as 1. Start 3 with length 2 takes "CD" from "ABCDE"; start
  // 5 still gives "E", and start 6 has already returned the default.
  const size_t first = start == 0 ? 0 : static_cast<size_t>(start) - 1;
  s = s.substr(first, static_cast<size_t>(length));
  if (s.empty()) return a2;
  return ReplaceAll(s, from, to);
}

// Request rows per page: request_num rounded, 100 when it is no number.
int64_t PageSize(TUnpackSection& request) {
  const std::string text = request.FindField("request_num").AsString();
  double d = 0;
  int64_t rounded = 0;
  if (TryStrToFloat(text, d) && TryRoundHalfEven(d, rounded)) return rounded;
  // Reached when the text is no number or its value does not round into 64 bits. An empty
  // request_num ends at 100.
  int32_t whole = 0;
  if (TryStrToInt(text, whole)) return whole;
  return 100;
}

// Gives the position for the next request, where a1 names the request field with the current one.
// With request_num 50, an answer of 50 rows moves "3" on to "4", while 49 rows mean there is no
// further page and "3" stays. The count covers the whole answer, so its rows all get the same
// text.
std::string NextPosition(TUnpackSection& request, TUnpackSection& answer, const std::string& a1) {
  std::string p = request.FindField(a1).AsString();
  if (p.empty()) p = "1";
  if (answer.Rows() < PageSize(request)) return p;
  int32_t current = 0;
  if (!TryStrToInt(p, current)) current = 0;
  // Widened before adding, so 2147483647 gives 2147483648 instead of overflowing.
  return std::to_string(static_cast<int64_t>(current) + 1);
}

}  // namespace

// Kinds match exactly. Other text, the empty one included, makes a constant that yields a2, so
// "<trim>" in lower case trims nothing.
AnswerRuleKind AnswerRuleKindOf(std::string_view kind) {
  static constexpr struct {
    std::string_view text;
    AnswerRuleKind kind;
  } kKinds[] = {
      {"1", AnswerRuleKind::kConvert},
      {"2", AnswerRuleKind::kRequestField},
      {"3", AnswerRuleKind::kCalc},
      {"4", AnswerRuleKind::kSameName},
      {"5", AnswerRuleKind::kUnlessConverted},
      {"<TRIM>", AnswerRuleKind::kTrim},
      {"<ABS>", AnswerRuleKind::kAbs},
      {"<RIGHTSTR>", AnswerRuleKind::kRightStr},
      {"<FORMAT>", AnswerRuleKind::kFormat},
      {"<SPEX>", AnswerRuleKind::kSpex},
      {"<SP>", AnswerRuleKind::kSp},
      {"<ARITEX>", AnswerRuleKind::kAritex},
      {"<COPYANDSTRREPLACE>", AnswerRuleKind::kCopyAndReplace},
      {"<POSTR>", AnswerRuleKind::kPosition},
      {"<DIC>", AnswerRuleKind::kDic},
      {"<SELECTEX>", AnswerRuleKind::kSelectEx},
  };
  for (const auto& k : kKinds)
    if (k.text == kind) return k.kind;
  return AnswerRuleKind::kConstant;
}

// The three markers are compared untrimmed, so one with a blank beside it is taken for a
// dictionary name. Blank text means a plain copy; otherwise a comma decides between one dictionary
// name and a list of columns.
ConvertForm ConvertFormOf(const std::string& a3) {
  if (a3 == "<SUM>") return ConvertForm::kSum;
  if (a3 == "<SPACE>") return ConvertForm::kSpace;
  if (a3 == "<FLOAT>") return ConvertForm::kFloat;
  if (Trim(a3).empty()) return ConvertForm::kPlain;
  return a3.find(',') == std::string::npos ? ConvertForm::kDictionary
                                           : ConvertForm::kColumnDictionary;
}

// The list ends at its first empty item: "a, b,,c" gives a and b.
std::vector<std::string> AnswerColumnNames(const std::string& list) {
  std::vector<std::string> names;
  for (const std::string& item : SplitAll(list, ',')) {
    std::string name = Trim(item);
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

// Unlike in AnswerColumnNames, empty pieces stay in the list. Convert reads these columns with
// FieldByName, so an absent one raises.
std::vector<std::string> ColumnDictionaryColumns(const std::string& a3) {
  std::vector<std::string> columns = SplitAll(a3, ',');
  for (std::string& c : columns) c = Trim(c);
  return columns;
}

// Splits a1 at one operator, chosen by its place in the array and not in the text: "A*B+C" splits
// at the plus into "A*B" and "C". Returns false and leaves parts alone when there is none.
bool CalcPartsOf(const std::string& a1, CalcParts& parts) {
  static const char* const kOperators[] = {"+", "-", "*", "/", "<DIV>"};
  for (const char* candidate : kOperators) {
    const size_t at = a1.find(candidate);
    if (at == std::string::npos) continue;
    parts.op = candidate;
    parts.left = a1.substr(0, at);
    // The operator's own length is skipped, 5 for <DIV>: "FID_BETA<DIV>#2" leaves "#2".
    parts.right = a1.substr(at + parts.op.size());
    return true;
  }
  return false;
}

// Reads start-length-from-to. As the dash separates the parts, a dash to search for is written
// <BAR>: "1-0-<BAR>-/" replaces dashes by slashes in the whole text. The replacement text is used
// as written.
CopyReplaceArgs CopyReplaceArgsOf(const std::string& a3) {
  CopyReplaceArgs args;
  args.start = StrToIntDef(GetSplitField(a3, 0, '-'), -1);
  args.length = StrToIntDef(GetSplitField(a3, 1, '-'), -1);
  args.from = ReplaceAll(GetSplitField(a3, 2, '-'), "<BAR>", "-");
  args.to = GetSplitField(a3, 3, '-');
  return args;
}

namespace {

// Kinds "1" and "5": the conversion chosen by a3.
std::string_view Convert(const MappingTables& t, const AnswerRule& r, TUnpack& answer,
                         TUnpack& request, std::string& scratch, int column = kColumnUnknown) {
  TUnpackSection& row = answer.Section(0);
  switch (r.convert) {
    case ConvertForm::kSum: {
      double total = 0;
      for (size_t i = 0; i < r.columns.size(); ++i) {
        const TField* f = row.TryFieldByName(r.columns[i]);
        // An absent column takes the default at its own position: for columns a,b with defaults
        // 1,2 a missing b adds 2. A column that is present but empty adds 0.
        total += NumberOrZero(f ? View(*f) : std::string_view(r.sumDefaults[i]));
      }
      scratch = FloatToStr(total);
      return scratch;
    }
    case ConvertForm::kSpace: {
      const TField* f = row.TryFieldByName(r.a1);
      return f && f->Len > 0 ? View(*f) : std::string_view(r.a2);
    }
    case ConvertForm::kFloat: {
      const TField* f = row.TryFieldByName(r.a1);
      double v = 0;
      // Without a readable number the default is returned as written; it does not go through
      // FloatToStr.
      if (!f || !TryStrToFloat(View(*f), v)) return r.a2;
      scratch = FloatToStr(v);
      return scratch;
    }
    case ConvertForm::kPlain: {
      if (column == -1) return r.a2;  // absent: FindField's empty field
      // DealAnswerPack passes an index it has looked up. Callers that pass none arrive with
      // kColumnUnknown and search by name for this row.
      const TField& f = column == kColumnUnknown ? row.FindField(r.a1) : row.FieldAt(column);
      return f.Len > 0 ? View(f) : std::string_view(r.a2);
    }
    case ConvertForm::kDictionary:
    case ConvertForm::kColumnDictionary:
      break;
  }
  std::string value;
  if (r.convert == ConvertForm::kDictionary) {
    for (size_t i = 0; i < r.columns.size(); ++i) {
      const TField* f = row.TryFieldByName(r.columns[i]);
      if (!f) {
        // One absent column discards the whole key, including the parts already joined.
        value.clear();
        break;
      }
      if (i > 0) value += ',';
      value += TrimmedView(View(*f));
    }
    // The default serves as the key to look up, not as the result. Two empty columns join to ","
    // and so do not trigger it.
    if (value.empty()) value = r.a2;
  } else {
    for (size_t i = 0; i < r.columns.size(); ++i) {
      if (i > 0) value += ',';
      // Here the values are joined untrimmed, and there is no default for an absent column.
      value += View(row.FieldByName(r.columns[i]));
    }
  }
  scratch = DictConvert2KW(t, answer, r.a3, value, &request);
  return scratch;
}

std::string_view Calc(const AnswerRule& r, TUnpack& answer, std::string& scratch) {
  // a1 had no operator when the rule was compiled.
  if (!r.hasCalc) return r.a2;
  TUnpackSection& row = answer.Section(0);
  const double left = Operand(row, r.left);
  const double right = Operand(row, r.right);
  double result = 0;
  if (r.calcOp == '+') {
    result = left + right;
  } else if (r.calcOp == '-') {
    result = left - right;
  } else if (r.calcOp == '*') {
    result = left * right;
  } else {
    // Applies to both divisions and to either operand, so 0 / 5 gives the default too, not 0.
    if (left == 0 || right == 0) return r.a2;
    if (r.calcOp == '/') {
      result = left / right;
    } else {
      // Both operands are rounded first, then the quotient is cut toward zero: 7 DIV 2 is 3 and -7
      // DIV 2 is -3.
      const int64_t l = RoundForDiv(left);
      const int64_t d = RoundForDiv(right);
      // An operand that rounds to 0 would divide by zero: treated like a zero operand.
      if (d == 0) return r.a2;
      // The one quotient that does not fit: min / -1.
      result = d == -1 ? -static_cast<double>(l) : static_cast<double>(l / d);
    }
  }
  scratch = FloatToStr(result);
  return scratch;
}

}  // namespace

// Copies the texts into the rule, so views on a1 and a2 last as long as the rule does, and
// prepares what its kind needs. Kinds without a case below work from the copied texts alone.
AnswerRule CompileAnswerRule(AnswerRuleKind kind, const std::string& col, const std::string& a1,
                             const std::string& a2, const std::string& a3, const std::string& a4) {
  AnswerRule r;
  r.kind = kind;
  r.col = col;
  r.a1 = a1;
  r.a2 = a2;
  r.a3 = a3;
  r.a4 = a4;
  switch (kind) {
    case AnswerRuleKind::kConvert:
    case AnswerRuleKind::kUnlessConverted:
      r.convert = ConvertFormOf(a3);
      if (r.convert == ConvertForm::kSum || r.convert == ConvertForm::kDictionary)
        r.columns = AnswerColumnNames(a1);
      if (r.convert == ConvertForm::kColumnDictionary) r.columns = ColumnDictionaryColumns(a3);
      // Kept parallel to columns, because Convert uses one index for both. A default missing from
      // a2 is empty and counts as 0.
      if (r.convert == ConvertForm::kSum)
        for (size_t i = 0; i < r.columns.size(); ++i)
          r.sumDefaults.push_back(GetSplitField(a2, static_cast<int>(i), ','));
      break;
    case AnswerRuleKind::kCalc: {
      CalcParts parts;
      r.hasCalc = CalcPartsOf(a1, parts);
      if (r.hasCalc) {
        // 'D' marks the integer division, whose own first character would be '<'.
        r.calcOp = parts.op == "<DIV>" ? 'D' : parts.op[0];
        r.left = CompileOperand(parts.left);
        r.right = CompileOperand(parts.right);
      }
      break;
    }
    case AnswerRuleKind::kRightStr:
      r.rightCount = StrToIntDef(a3, 0);
      break;
    case AnswerRuleKind::kCopyAndReplace:
      r.copy = CopyReplaceArgsOf(a3);
      break;
    case AnswerRuleKind::kAritex:
      r.arithmetic = CompileArithmetic(a1);
      break;
    default:
      break;
  }
  return r;
}

AnswerRule CompileAnswerRule(const TFieldMapRec& rec) {
  // The length is bounded by the array because a kind that fills it has no terminator. The roles
  // differ from the field names: sDefaultValue arrives as a1, sDic as the default a2, sNotNull as
  // a3 and sComStr as a4.
  return CompileAnswerRule(
      AnswerRuleKindOf(std::string_view(rec.sKWField, strnlen(rec.sKWField, sizeof rec.sKWField))),
      FieldText(rec.sFieldName), FieldText(rec.sDefaultValue), FieldText(rec.sDic),
      FieldText(rec.sNotNull), FieldText(rec.sComStr));
}

// Tells a caller which rules accept a column index looked up ahead. In these a1 is a single column
// name; the other rules ignore the index.
bool ReadsPlainColumn(const AnswerRule& r) {
  return (r.kind == AnswerRuleKind::kConvert || r.kind == AnswerRuleKind::kUnlessConverted) &&
         r.convert == ConvertForm::kPlain;
}

std::string_view RunAnswerRule(const MappingTables& t, int frontFuncNo, const AnswerRule& r,
                               TUnpack& request, TUnpack& answer, std::string& scratch,
                               int column) {
  TUnpackSection& row = answer.Section(0);
  switch (r.kind) {
    case AnswerRuleKind::kConvert:
      return Convert(t, r, answer, request, scratch, column);
    case AnswerRuleKind::kRequestField: {
      const TField* f = request.Section(0).TryFieldByName(r.a1);
      // An empty request field stays empty; the default stands in for an absent one. kSameName
      // below uses its default in both cases.
      return f ? View(*f) : std::string_view(r.a2);
    }
    case AnswerRuleKind::kCalc:
      return Calc(r, answer, scratch);
    case AnswerRuleKind::kSameName: {
      const TField* f = row.TryFieldByName(r.col);
      return f && f->Len > 0 ? View(*f) : std::string_view(r.a2);
    }
    case AnswerRuleKind::kUnlessConverted: {
      // The conversion runs just to see whether it yields text. If it does, this column stays
      // empty; if not, the unconverted column is given. A code 7 for which the lookup returns
      // nothing therefore appears here as "7".
      if (!Convert(t, r, answer, request, scratch, column).empty()) return std::string_view();
      const TField* f = row.TryFieldByName(r.a1);
      return f ? View(*f) : std::string_view(r.a2);
    }
    case AnswerRuleKind::kTrim:
      // FieldByName raises for an absent column, so this kind has no default and fails the answer.
      return TrimmedView(View(row.FieldByName(r.a1)));
    case AnswerRuleKind::kAbs:
      scratch = AbsWithPrefix(row, r.a1, r.a3, r.a4);
      return scratch;
    case AnswerRuleKind::kRightStr:
      return RightStr(row, r);
    case AnswerRuleKind::kFormat:
      scratch = formatField(row, r.a1);
      return scratch;
    case AnswerRuleKind::kSpex:
      // This kind and the next are picked by function number and front column name; a1 to a4 are
      // not passed on.
      scratch = SelectBySPEXRule(t, frontFuncNo, answer, r.col);
      return scratch;
    case AnswerRuleKind::kSp:
      scratch = SelectBySPRule(t, frontFuncNo, answer, r.col);
      return scratch;
    case AnswerRuleKind::kAritex:
      RunArithmetic(r.arithmetic, answer, scratch);
      return scratch;
    case AnswerRuleKind::kCopyAndReplace:
      scratch = CopyAndReplace(row, r.a1, r.a2, r.copy);
      return scratch;
    case AnswerRuleKind::kPosition:
      scratch = NextPosition(request.Section(0), row, r.a1);
      return scratch;
    case AnswerRuleKind::kDic:
      scratch = SelectByDicTable(answer, r.a1, r.a2, r.a3);
      return scratch;
    case AnswerRuleKind::kSelectEx:
      scratch = GetFieldBySELECTAnswer(answer, r.a1, r.a2, r.a3);
      return scratch;
    case AnswerRuleKind::kConstant:
      break;
  }
  return r.a2;
}

std::string ConvertAnswerField(const MappingTables& t, TUnpack& answer, const std::string& a1,
                               const std::string& a2, const std::string& a3, TUnpack& request) {
  std::string scratch;
  const AnswerRule r = CompileAnswerRule(AnswerRuleKind::kConvert, "", a1, a2, a3, "");
  // Copied before r and scratch are destroyed, since the view may point into either.
  return std::string(Convert(t, r, answer, request, scratch));
}

std::string CalcAnswerField(TUnpack& answer, const std::string& a1, const std::string& a2) {
  std::string scratch;
  const AnswerRule r = CompileAnswerRule(AnswerRuleKind::kCalc, "", a1, a2, "", "");
  return std::string(Calc(r, answer, scratch));
}

std::string GetAnswerFieldValue(const MappingTables& t, int frontFuncNo, TUnpack& request,
                                TUnpack& answer, const TFieldMapRec& rec) {
  std::string scratch;
  return std::string(
      RunAnswerRule(t, frontFuncNo, CompileAnswerRule(rec), request, answer, scratch));
}

}  // namespace zelk
