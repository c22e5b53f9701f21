#include "mapping/request_rules.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>

#include "common/byte_text.h"
#include "common/date_time.h"
#include "common/error.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "log/write_log.h"
#include "mapping/dictionary.h"

namespace zelk {

namespace {

constexpr size_t kTagLen = 8;  // <VALUES>, <SELECT>, <ISNULL>, <KPDECP>, <GETCOL>

// Required lookup in the request's first section; false where the rule falls back.
bool Required(TUnpack& request, const std::string& name, std::string& value) {
  const TField* f = request.Section(0).TryFieldByName(name);
  if (!f) return false;
  value = f->AsString();
  return true;
}

// Optional lookup: an absent field, or any failure, reads as empty.
std::string Optional(TUnpack& pack, const std::string& name) {
  try {
    return pack.Section(0).FindField(name).AsString();
  } catch (const std::exception&) {
    return std::string();
  }
}

int PieceCount(const std::string& s, char sep) {
  int n = 1;
  for (char c : s)
    if (c == sep) ++n;
  return n;
}

std::string IntToDate(TUnpack& request, const std::string& field, const std::string& def) {
  std::string v;
  if (!Required(request, field, v)) return def;
  return IntToDateStr(StrToIntDef(v, 0));  // untrimmed: a trailing blank is not a number
}

std::string ValuesRule(TUnpack& request, const std::string& rule, const std::string& def,
                       const std::string& field, const std::string& substitute) {
  std::string v;
  if (!Required(request, field, v)) return def;
  const std::string list = RuleTagArgument(rule);
  const int n = PieceCount(list, ',');
  for (int i = 0; i < n; ++i)
    if (GetSplitField(list, i, ',') == v) return substitute;
  return v;
}

std::string SelectRule(TUnpack& request, const std::string& rule, const std::string& def,
                       const std::string& selector) {
  std::string v;
  if (Required(request, selector, v)) v = Trim(v);
  if (v.empty()) return def;
  for (const SelectPair& pair : SelectPairsOf(rule)) {
    if (pair.value != v) continue;
    std::string value;
    return Required(request, pair.field, value) ? value : def;
  }
  // No pair names this value: def, rather than whatever the previous field left behind.
  return def;
}

std::string IsNullRule(TUnpack& request, const std::string& rule, const std::string& def,
                       const std::string& first) {
  std::string v;
  if (Required(request, first, v)) v = Trim(v);
  if (!v.empty()) return v;
  return Required(request, RuleTagArgument(rule), v) ? Trim(v) : def;
}

std::string GetFieldByKeepDecimal(TUnpack& request, const std::string& rule, const std::string& def,
                                  const std::string& decimals) {
  std::string s;
  if (!Required(request, RuleTagArgument(rule), s)) return def;
  s = Trim(s);
  const size_t point = s.find('.');
  if (point == std::string::npos) return s;
  int32_t n = 0;
  if (!TryStrToInt(decimals, n)) {
    WriteLog("GetFieldByKeepDecimal, 配置错误，小数点位数错误:" + decimals);
    return s;
  }
  if (n == 0) return s.substr(0, point);
  const int64_t keep = static_cast<int64_t>(point) + 1 + n;  // the point and n decimals
  if (keep <= 0) return std::string();
  return s.substr(0, static_cast<size_t>(keep));
}

std::string GetColRule(TUnpack& request, const std::string& rule, const std::string& def,
                       const std::string& dic) {
  std::string s;
  if (!Required(request, RuleTagArgument(rule), s)) return def;
  s = Trim(s);
  const GetColArgs args = GetColArgsOf(dic);
  if (args.index == -1) {
    WriteLog("<GETCOL>配置错误，列数错误：" + dic);
    return def;
  }
  return GetSplitField(s, args.index, args.separator);
}

std::string ConditionalRule(TUnpack& request, const std::string& rule, const std::string& def,
                            const std::string& list) {
  const std::string a = GetSplitField(rule, 1, ',');
  const std::string b = GetSplitField(rule, 2, ',');
  const std::string d0 = GetSplitField(def, 0, ',');
  const std::string d1 = GetSplitField(def, 1, ',');
  std::string x;
  if (Required(request, a, x))
    x = Trim(x);
  else
    x = d0;
  if (("," + list + ",").find("," + x + ",") != std::string::npos) return d1;
  std::string v;
  return Required(request, b, v) ? Trim(v) : d1;
}

// Piece i of text split at ',' and trimmed, walked one piece per call: GetSplitFieldTrim
// without rescanning the text for every piece. Past the last piece it gives "".
class TrimmedPieces {
 public:
  explicit TrimmedPieces(const std::string& text) : text_(text) {}
  std::string_view Next() {
    if (pos_ > text_.size()) return std::string_view();
    size_t end = text_.find(',', pos_);
    if (end == std::string::npos) end = text_.size();
    size_t b = pos_, e = end;
    while (b < e && static_cast<unsigned char>(text_[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(text_[e - 1]) <= 0x20) --e;
    pos_ = end + 1;
    return std::string_view(text_).substr(b, e - b);
  }

 private:
  const std::string& text_;
  size_t pos_ = 0;
};

std::string ListRule(const MappingTables& t, TUnpack& request, const std::string& rule,
                     const std::string& def, const std::string& dic, const std::string& notNull) {
  // Runs for most fields of every request: one pass over the names and the defaults.
  TrimmedPieces names(rule), defaults(def);
  std::string result;
  std::string name;
  for (;;) {
    const std::string_view n = names.Next();
    if (n.empty()) break;
    const std::string_view d = defaults.Next();
    name.assign(n.data(), n.size());
    const std::string v = Trim(Optional(request, name));
    if (v.empty())
      result.append(d.data(), d.size());
    else
      result += v;
    result += ',';
  }
  if (!result.empty()) result.pop_back();
  if (!Trim(dic).empty()) {
    const std::string converted = DictConvert2Gt(t, request, dic, result);
    if (converted == "error")
      throw Error("字段[" + rule + ",]数据字典名[" + dic + "]内容[" + result + "]不支持进行转换");
    result = converted;
  }
  if (notNull == "1" && result.empty()) throw Error("字段(" + rule + ",)转换失败！");
  return result;
}

// acc op x, or the failure's own text in error.
bool Apply(char op, double x, double& acc, std::string& error) {
  switch (op) {
    case 0:
      acc = x;
      break;
    case '+':
      acc += x;
      break;
    case '-':
      acc -= x;
      break;
    case '*':
      acc *= x;
      break;
    case '/':
      if (x == 0) {
        error = "Floating point division by zero";
        return false;
      }
      acc /= x;
      break;
    case '^': {
      int64_t a = 0, b = 0;
      if (!TryRoundHalfEven(acc, a) || !TryRoundHalfEven(x, b)) {
        error = "Invalid floating point operation";
        return false;
      }
      if (b == 0) {
        error = "Division by zero";
        return false;
      }
      if (a == std::numeric_limits<int64_t>::min() && b == -1) {
        error = "Integer overflow";
        return false;
      }
      acc = static_cast<double>(a / b);
      break;
    }
  }
  if (!std::isfinite(acc)) {
    error = "Floating point overflow";
    return false;
  }
  return true;
}

void ApplyOperand(const std::string& operand, char pending, TUnpack& pack, double& acc) {
  std::string text;
  std::string error;
  if (operand.empty()) {
    error = "Empty operand";
  } else {
    try {
      text = operand[0] == '#' ? operand.substr(1) : pack.Section(0).FindField(operand).AsString();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (error.empty()) {
    double x = 0;
    if (!TryStrToFloat(text, x) || !std::isfinite(x)) x = 0;
    if (Apply(pending, x, acc, error)) return;
  }
  throw Error("sFieldValue:" + text + ":sField:" + operand + "," + error);
}

bool IsOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/' || c == '^'; }

// Left to right without precedence: a product after a sum would be computed wrongly, so
// that order fails. visit(operand, pending operator) runs for each operand in turn.
template <class Visit>
void WalkArithmetic(const std::string& expression, Visit&& visit) {
  char pending = 0;
  std::string operand;
  for (char c : expression) {
    if (IsOperator(c)) {
      visit(operand, pending);
      if ((c == '*' || c == '/' || c == '^') && (pending == '+' || pending == '-'))
        throw Error("前置机配置错误:" + expression);
      pending = c;
      operand.clear();
    } else {
      operand += c;
    }
  }
  visit(operand, pending);
}

}  // namespace

std::string RuleTagArgument(const std::string& rule) {
  return rule.size() > kTagLen ? rule.substr(kTagLen) : std::string();
}

std::vector<SelectPair> SelectPairsOf(const std::string& rule) {
  const std::string pairs = RuleTagArgument(rule);
  std::vector<SelectPair> out;
  for (int i = 0;; ++i) {
    const std::string item = GetSplitFieldTrim(pairs, i, ',');
    if (item.empty()) break;
    out.push_back({GetSplitFieldTrim(item, 0, '='), GetSplitFieldTrim(item, 1, '=')});
  }
  return out;
}

GetColArgs GetColArgsOf(const std::string& dic) {
  GetColArgs args;
  if (!TryStrToInt(GetSplitField(dic, 1, ','), args.index)) args.index = -1;
  const std::string sep = GetSplitFieldTrim(dic, 0, ',');
  if (!sep.empty()) args.separator = sep[0];
  return args;
}

std::vector<ArithmeticOperand> ArithmeticOperands(const std::string& expression) {
  std::vector<ArithmeticOperand> operands;
  WalkArithmetic(expression, [&](const std::string& operand, char pending) {
    operands.push_back({pending, operand});
  });
  return operands;
}

std::string EvalArithmetic(const std::string& expression, TUnpack& pack) {
  double acc = 0.0;
  WalkArithmetic(expression, [&](const std::string& operand, char pending) {
    ApplyOperand(operand, pending, pack, acc);
  });
  return FloatToStr(acc);
}

RequestRuleForm RequestRuleFormOf(const std::string& rule) {
  const std::string trimmed = Trim(rule);
  if (trimmed.empty()) return RequestRuleForm::kDefault;
  // Every tag starts with '<'; most rules are plain field names and skip the tag tests.
  if (rule.find('<') != std::string::npos) {
    if (trimmed == "<FORMATDATETIME>") return RequestRuleForm::kDateTime;
    if (trimmed == "<INTTODATE>") return RequestRuleForm::kIntToDate;
    if (rule.find("<VALUES>") != std::string::npos) return RequestRuleForm::kValues;
    if (rule == "<WTFS>") return RequestRuleForm::kWtfs;
    if (StartsWith(rule, "<SELECT>")) return RequestRuleForm::kSelect;
    if (StartsWith(rule, "<ISNULL>")) return RequestRuleForm::kIsNull;
    if (StartsWith(rule, "<KPDECP>")) return RequestRuleForm::kKeepDecimal;
    if (StartsWith(rule, "<GETCOL>")) return RequestRuleForm::kGetCol;
    if (rule == "<ARITHMETIC>") return RequestRuleForm::kArithmetic;
  }
  if (rule.compare(0, 2, "1,") == 0 ||
      rule.find(",1,") != std::string::npos)  // ("," + rule) holds ",1,"
    return RequestRuleForm::kConditional;
  return RequestRuleForm::kList;
}

std::string GetFiledByConfig(const MappingTables& t, TUnpack& request, const std::string& rule,
                             const std::string& def, const std::string& dic,
                             const std::string& notNull, const std::string& list) {
  switch (RequestRuleFormOf(rule)) {
    case RequestRuleForm::kDefault:
      return def;
    case RequestRuleForm::kDateTime:
      return FormatDateTime(def, Now());
    case RequestRuleForm::kIntToDate:
      return IntToDate(request, dic, def);
    case RequestRuleForm::kValues:
      return ValuesRule(request, rule, def, dic, notNull);
    case RequestRuleForm::kWtfs:
      return std::string();
    case RequestRuleForm::kSelect:
      return SelectRule(request, rule, def, dic);
    case RequestRuleForm::kIsNull:
      return IsNullRule(request, rule, def, dic);
    case RequestRuleForm::kKeepDecimal:
      return GetFieldByKeepDecimal(request, rule, def, dic);
    case RequestRuleForm::kGetCol:
      return GetColRule(request, rule, def, dic);
    case RequestRuleForm::kArithmetic:
      return EvalArithmetic(dic, request);
    case RequestRuleForm::kConditional:
      return ConditionalRule(request, rule, def, list);
    case RequestRuleForm::kList:
      break;
  }
  return ListRule(t, request, rule, def, dic, notNull);
}

}  // namespace zelk
