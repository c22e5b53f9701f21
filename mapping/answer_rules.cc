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
    if (at == std::string::npos) {
      items.push_back(s.substr(start));
      return items;
    }
    items.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

double NumberOrZero(const std::string& text) { return StrToFloatDef(text, 0); }

// An operand of CalcAnswerField: empty 0, "#" a literal, else a column of the row.
double Operand(TUnpackSection& row, const std::string& text) {
  if (text.empty()) return 0;
  if (text[0] == '#') return NumberOrZero(text.substr(1));
  const TField* f = row.TryFieldByName(text);
  return f ? NumberOrZero(Trim(f->AsString())) : 0;
}

// The platform's own text for a value that does not round into 64 bits.
int64_t RoundForDiv(double v) {
  int64_t out = 0;
  if (!TryRoundHalfEven(v, out)) throw Error("Invalid floating point operation");
  return out;
}

std::string AbsWithPrefix(TUnpackSection& row, const std::string& a1, const std::string& a3,
                          const std::string& a4) {
  const double v = std::fabs(NumberOrZero(Trim(row.FindField(a1).AsString())));
  const std::string k = Trim(row.FindField(a3).AsString());
  return CommaTextValue(a4, k) + FloatToStr(v);
}

std::string RightStr(TUnpackSection& row, const std::string& a1, const std::string& a2,
                     const std::string& a3) {
  const TField* f = row.TryFieldByName(a1);
  std::string s = f ? Trim(f->AsString()) : a2;
  const int32_t n = StrToIntDef(a3, 0);
  if (n > 0 && static_cast<size_t>(n) < s.size()) s.erase(0, s.size() - static_cast<size_t>(n));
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
  for (char c : s) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

std::string CopyAndReplace(TUnpackSection& row, const std::string& a1, const std::string& a2,
                           const std::string& a3) {
  const CopyReplaceArgs args = CopyReplaceArgsOf(a3);
  const int32_t start = args.start;
  int32_t length = args.length;
  const std::string& from = args.from;
  const std::string& to = args.to;
  if (start < 0 || length < 0 || from.empty()) return a2;

  std::string s = row.FindField(a1).AsString();
  if (length == 0) length = static_cast<int32_t>(s.size());
  if (static_cast<size_t>(start) > s.size()) return a2;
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
  int32_t whole = 0;
  if (TryStrToInt(text, whole)) return whole;
  return 100;
}

std::string NextPosition(TUnpackSection& request, TUnpackSection& answer, const std::string& a1) {
  std::string p = request.FindField(a1).AsString();
  if (p.empty()) p = "1";
  if (answer.Rows() < PageSize(request)) return p;
  int32_t current = 0;
  if (!TryStrToInt(p, current)) current = 0;
  return std::to_string(static_cast<int64_t>(current) + 1);
}

}  // namespace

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

ConvertForm ConvertFormOf(const std::string& a3) {
  if (a3 == "<SUM>") return ConvertForm::kSum;
  if (a3 == "<SPACE>") return ConvertForm::kSpace;
  if (a3 == "<FLOAT>") return ConvertForm::kFloat;
  if (Trim(a3).empty()) return ConvertForm::kPlain;
  return a3.find(',') == std::string::npos ? ConvertForm::kDictionary
                                           : ConvertForm::kColumnDictionary;
}

std::vector<std::string> AnswerColumnNames(const std::string& list) {
  std::vector<std::string> names;
  for (const std::string& item : SplitAll(list, ',')) {
    std::string name = Trim(item);
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> ColumnDictionaryColumns(const std::string& a3) {
  std::vector<std::string> columns = SplitAll(a3, ',');
  for (std::string& c : columns) c = Trim(c);
  return columns;
}

bool CalcPartsOf(const std::string& a1, CalcParts& parts) {
  static const char* const kOperators[] = {"+", "-", "*", "/", "<DIV>"};
  for (const char* candidate : kOperators) {
    const size_t at = a1.find(candidate);
    if (at == std::string::npos) continue;
    parts.op = candidate;
    parts.left = a1.substr(0, at);
    parts.right = a1.substr(at + parts.op.size());
    return true;
  }
  return false;
}

CopyReplaceArgs CopyReplaceArgsOf(const std::string& a3) {
  CopyReplaceArgs args;
  args.start = StrToIntDef(GetSplitField(a3, 0, '-'), -1);
  args.length = StrToIntDef(GetSplitField(a3, 1, '-'), -1);
  args.from = ReplaceAll(GetSplitField(a3, 2, '-'), "<BAR>", "-");
  args.to = GetSplitField(a3, 3, '-');
  return args;
}

std::string ConvertAnswerField(const MappingTables& t, TUnpack& answer, const std::string& a1,
                               const std::string& a2, const std::string& a3, TUnpack& request) {
  TUnpackSection& row = answer.Section(0);
  const ConvertForm form = ConvertFormOf(a3);
  if (form == ConvertForm::kSum) {
    const std::vector<std::string> names = AnswerColumnNames(a1);
    double total = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      const TField* f = row.TryFieldByName(names[i]);
      total += NumberOrZero(f ? f->AsString() : GetSplitField(a2, static_cast<int>(i), ','));
    }
    return FloatToStr(total);
  }
  if (form == ConvertForm::kSpace) {
    const TField* f = row.TryFieldByName(a1);
    return f && f->Len > 0 ? f->AsString() : a2;
  }
  if (form == ConvertForm::kFloat) {
    const TField* f = row.TryFieldByName(a1);
    double v = 0;
    if (f && TryStrToFloat(f->AsString(), v)) return FloatToStr(v);
    return a2;
  }
  if (form == ConvertForm::kPlain) {
    std::string v = row.FindField(a1).AsString();
    return v.empty() ? a2 : v;
  }

  std::string value;
  if (form == ConvertForm::kDictionary) {
    const std::vector<std::string> names = AnswerColumnNames(a1);
    for (size_t i = 0; i < names.size(); ++i) {
      const TField* f = row.TryFieldByName(names[i]);
      if (!f) {
        value.clear();
        break;
      }
      if (i > 0) value += ',';
      value += Trim(f->AsString());
    }
    if (value.empty()) value = a2;
  } else {
    const std::vector<std::string> columns = ColumnDictionaryColumns(a3);
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) value += ',';
      value += row.FieldByName(columns[i]).AsString();
    }
  }
  return DictConvert2KW(t, answer, a3, value, &request);
}

std::string CalcAnswerField(TUnpack& answer, const std::string& a1, const std::string& a2) {
  CalcParts parts;
  if (!CalcPartsOf(a1, parts)) return a2;
  const std::string& op = parts.op;

  TUnpackSection& row = answer.Section(0);
  const double left = Operand(row, parts.left);
  const double right = Operand(row, parts.right);
  double result = 0;
  if (op == "+") {
    result = left + right;
  } else if (op == "-") {
    result = left - right;
  } else if (op == "*") {
    result = left * right;
  } else {
    if (left == 0 || right == 0) return a2;
    if (op == "/") {
      result = left / right;
    } else {
      const int64_t l = RoundForDiv(left);
      const int64_t r = RoundForDiv(right);
      // An operand that rounds to 0 would divide by zero: treated like a zero operand.
      if (r == 0) return a2;
      // The one quotient that does not fit: min / -1.
      result = r == -1 ? -static_cast<double>(l) : static_cast<double>(l / r);
    }
  }
  return FloatToStr(result);
}

std::string GetAnswerFieldValue(const MappingTables& t, int frontFuncNo, TUnpack& request,
                                TUnpack& answer, const TFieldMapRec& rec) {
  const AnswerRuleKind kind =
      AnswerRuleKindOf(std::string_view(rec.sKWField, strnlen(rec.sKWField, sizeof rec.sKWField)));
  const std::string a1 = FieldText(rec.sDefaultValue);
  const std::string a2 = FieldText(rec.sDic);
  TUnpackSection& row = answer.Section(0);

  switch (kind) {
    case AnswerRuleKind::kConvert:
      return ConvertAnswerField(t, answer, a1, a2, FieldText(rec.sNotNull), request);
    case AnswerRuleKind::kRequestField: {
      const TField* f = request.Section(0).TryFieldByName(a1);
      return f ? f->AsString() : a2;
    }
    case AnswerRuleKind::kCalc:
      return CalcAnswerField(answer, a1, a2);
    case AnswerRuleKind::kSameName: {
      const TField* f = row.TryFieldByName(FieldText(rec.sFieldName));
      return f && f->Len > 0 ? f->AsString() : a2;
    }
    case AnswerRuleKind::kUnlessConverted: {
      if (!ConvertAnswerField(t, answer, a1, a2, FieldText(rec.sNotNull), request).empty())
        return "";
      const TField* f = row.TryFieldByName(a1);
      return f ? f->AsString() : a2;
    }
    case AnswerRuleKind::kTrim:
      return Trim(row.FieldByName(a1).AsString());
    case AnswerRuleKind::kAbs:
      return AbsWithPrefix(row, a1, FieldText(rec.sNotNull), FieldText(rec.sComStr));
    case AnswerRuleKind::kRightStr:
      return RightStr(row, a1, a2, FieldText(rec.sNotNull));
    case AnswerRuleKind::kFormat:
      return formatField(row, a1);
    case AnswerRuleKind::kSpex:
      return SelectBySPEXRule(t, frontFuncNo, answer, FieldText(rec.sFieldName));
    case AnswerRuleKind::kSp:
      return SelectBySPRule(t, frontFuncNo, answer, FieldText(rec.sFieldName));
    case AnswerRuleKind::kAritex:
      return EvalArithmetic(a1, answer);
    case AnswerRuleKind::kCopyAndReplace:
      return CopyAndReplace(row, a1, a2, FieldText(rec.sNotNull));
    case AnswerRuleKind::kPosition:
      return NextPosition(request.Section(0), row, a1);
    case AnswerRuleKind::kDic:
      return SelectByDicTable(answer, a1, a2, FieldText(rec.sNotNull));
    case AnswerRuleKind::kSelectEx:
      return GetFieldBySELECTAnswer(answer, a1, a2, FieldText(rec.sNotNull));
    case AnswerRuleKind::kConstant:
      break;
  }
  return a2;
}

}  // namespace zelk
