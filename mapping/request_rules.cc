/*
 * Computes the text of one counter request field from the front request by a small rule language.
 * CompileRequestRule picks the form through RequestRuleFormOf and parses the arguments that form
 * reads; RunRequestRule switches on the form and lets its handler replace the content of out.
 * RunListRule enters the list handler directly, with columns looked up beforehand. Arithmetic has
 * its own compile and run pair, which EvalArithmetic joins for any TUnpack. Running a rule leaves
 * the compiled form unchanged, so it can be reused for each request.
 */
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

// Required lookup in the request's first section; false where the rule falls back. The value
// is a view into the request.
bool Required(TUnpack& request, const std::string& name, std::string_view& value) {
  // When the field is absent, value is left as it was; SelectRule and IsNullRule count on their
  // view staying empty then.
  const TField* f = request.Section(0).TryFieldByName(name);
  if (!f) return false;
  value = std::string_view(f->Value, f->Len);
  return true;
}

// Optional lookup: an absent field, or any failure, reads as empty.
std::string_view Optional(TUnpack& pack, const std::string& name) {
  try {
    const TField& f = pack.Section(0).FindField(name);
    return std::string_view(f.Value, f.Len);
  } catch (const std::exception&) {
    return std::string_view();
  }
}

void Assign(std::string& out, std::string_view v) { out.assign(v.data(), v.size()); }

// Separators plus one: "a,b" gives 2, and an empty text gives 1, not 0.
int PieceCount(const std::string& s, char sep) {
  int n = 1;
  for (char c : s)
    if (c == sep) ++n;
  return n;
}

void IntToDate(TUnpack& request, const RequestRule& r, std::string& out) {
  std::string_view v;
  if (!Required(request, r.field, v)) return Assign(out, r.def);
  out = IntToDateStr(StrToIntDef(v, 0));  // untrimmed: a trailing blank is not a number
}

void ValuesRule(TUnpack& request, const RequestRule& r, std::string& out) {
  std::string_view v;
  if (!Required(request, r.field, v)) return Assign(out, r.def);
  // The comparison is exact, with blanks kept on both sides. Here notNull is the replacement text,
  // not a flag: with items "0,1" and notNull "X", the value "1" becomes "X" while "5" passes
  // through as "5".
  for (const std::string& item : r.values)
    if (item == v) return Assign(out, r.notNull);
  Assign(out, v);
}

void SelectRule(TUnpack& request, const RequestRule& r, std::string& out) {
  std::string_view v;
  if (Required(request, r.field, v)) v = TrimmedView(v);
  // An absent selector and a blank one both end here.
  if (v.empty()) return Assign(out, r.def);
  for (const SelectPair& pair : r.pairs) {
    // The first pair that matches decides. Its field is copied untrimmed, and def steps in only if
    // that field is absent; a field that is present but empty gives empty text.
    if (pair.value != v) continue;
    std::string_view value;
    return Assign(out, Required(request, pair.field, value) ? value : r.def);
  }
  // No pair names this value: def, rather than whatever the previous field left behind.
  Assign(out, r.def);
}

void IsNullRule(TUnpack& request, const RequestRule& r, std::string& out) {
  std::string_view v;
  if (Required(request, r.field, v)) v = TrimmedView(v);
  if (!v.empty()) return Assign(out, v);
  // The second field counts as soon as it is present, even when blank; def is used only when it is
  // absent.
  Assign(out, Required(request, r.second, v) ? TrimmedView(v) : std::string_view(r.def));
}

void GetFieldByKeepDecimal(TUnpack& request, const RequestRule& r, std::string& out) {
  std::string_view s;
  if (!Required(request, r.field, s)) return Assign(out, r.def);
  s = TrimmedView(s);
  const size_t point = s.find('.');
  // A value without a point is returned before the setting is looked at, so a bad number of
  // decimals is logged only for values that have a point.
  if (point == std::string_view::npos) return Assign(out, s);
  if (!r.decimalsValid) {
    WriteLog("GetFieldByKeepDecimal, 配置错误，小数点位数错误:" + r.dic);
    return Assign(out, s);
  }
  const int32_t n = r.decimals;
  if (n == 0) return Assign(out, s.substr(0, point));
  // Digits are cut, not rounded or padded: for "12.345" and n = 2, keep is 2 + 1 + 2 = 5, giving
  // "12.34", while "12.3" stays whole because substr stops at the end. The sum is 64-bit so that a
  // huge n cannot overflow.
  const int64_t keep = static_cast<int64_t>(point) + 1 + n;  // the point and n decimals
  // A negative n cuts into the whole part: "12.345" with n = -3 gives keep 0. Without this test a
  // keep below 0 would turn into a huge size_t and return the full text.
  if (keep <= 0) return out.clear();
  Assign(out, s.substr(0, static_cast<size_t>(keep)));
}

void GetColRule(TUnpack& request, const RequestRule& r, std::string& out) {
  std::string_view s;
  if (!Required(request, r.field, s)) return Assign(out, r.def);
  // GetColArgsOf leaves -1 when the index could not be read; a dic that spells out -1 ends here
  // too.
  if (r.getCol.index == -1) {
    WriteLog("<GETCOL>配置错误，列数错误：" + r.dic);
    return Assign(out, r.def);
  }
  out = GetSplitField(std::string(TrimmedView(s)), r.getCol.index, r.getCol.separator);
}

void ConditionalRule(TUnpack& request, const RequestRule& r, std::string& out) {
  std::string_view x;
  if (Required(request, r.field, x))
    x = TrimmedView(x);
  else
    x = r.d0;
  // Commas around both the value and the list make the search match whole items: "1" is found in
  // ",1,2," but not in ",11,2,". An empty value becomes ",,", which matches an empty list.
  std::string item = ",";
  item.append(x.data(), x.size()).append(",");
  // A match gives d1. Otherwise the second field is taken if present, and d1 again if it is
  // absent.
  if (r.listItems.find(item) != std::string::npos) return Assign(out, r.d1);
  std::string_view v;
  Assign(out, Required(request, r.second, v) ? TrimmedView(v) : std::string_view(r.d1));
}

// Piece i of text split at ',' and trimmed, walked one piece per call: GetSplitFieldTrim
// without rescanning the text for every piece. Past the last piece it gives "".
class TrimmedPieces {
 public:
  explicit TrimmedPieces(const std::string& text) : text_(text) {}
  std::string_view Next() {
    // After the last piece pos_ is size + 1, while after a trailing comma it equals size, so "a,"
    // still yields one empty piece before the end.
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
  // A reference, not a copy: the text must outlive this object and the views Next returns.
  const std::string& text_;
  size_t pos_ = 0;
};

// value(i) is Optional's view of names[i].
template <typename Value>
void ListRuleOf(const MappingTables& t, TUnpack& request, const RequestRule& r, Value value,
                std::string& out) {
  // Runs for most fields of every request: views of the values, one append each.
  out.clear();
  // Values are joined by commas, and a blank one takes the default at its own index: names "a,b"
  // with defaults "0,1", a = "5 " and b blank give "5,1". CompileRequestRule appends to names and
  // defaults together, so the index fits both.
  for (size_t i = 0; i < r.names.size(); ++i) {
    if (i > 0) out += ',';
    const std::string_view v = TrimmedView(value(i));
    if (v.empty())
      out += r.defaults[i];
    else
      out.append(v.data(), v.size());
  }
  if (r.translate) {
    // The joined text is looked up as one value, commas included. It stays in out until the result
    // is known, because the failure message quotes it.
    const std::string converted = DictConvert2Gt(t, request, r.dic, out);
    if (std::string_view(converted) == "error")
      throw Error("字段[" + r.rule + ",]数据字典名[" + r.dic + "]内容[" + out + "]不支持进行转换");
    out.assign(converted);  // out keeps its room
  }
  // Tested on the joined text after any translation: with two blank names and no defaults, the
  // comma alone already counts as content.
  if (r.required && out.empty()) throw Error("字段(" + r.rule + ",)转换失败！");
}

void ListRule(const MappingTables& t, TUnpack& request, const RequestRule& r, std::string& out) {
  ListRuleOf(
      t, request, r, [&](size_t i) { return Optional(request, r.names[i]); }, out);
}

// acc op x, or the failure's own text in error.
bool Apply(char op, double x, double& acc, std::string& error) {
  // Operator 0 belongs to the first operand and loads it, so the starting value of acc plays no
  // part.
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
      // Tested beforehand because floating-point division would give an infinity or NaN instead of
      // this message.
      if (x == 0) {
        error = "Floating point division by zero";
        return false;
      }
      acc /= x;
      break;
    case '^': {
      // '^' is whole-number division, not a power: both sides are rounded to integers and the
      // quotient is cut toward zero, so 7.2 ^ 2 gives 7 / 2 = 3. The zero test comes after
      // rounding, since a divisor such as 0.4 becomes 0.
      int64_t a = 0, b = 0;
      if (!TryRoundHalfEven(acc, a) || !TryRoundHalfEven(x, b)) {
        error = "Invalid floating point operation";
        return false;
      }
      if (b == 0) {
        error = "Division by zero";
        return false;
      }
      // The quotient would be 2^63, one more than int64_t can hold, and the division is undefined
      // behaviour in C++.
      if (a == std::numeric_limits<int64_t>::min() && b == -1) {
        error = "Integer overflow";
        return false;
      }
      acc = static_cast<double>(a / b);
      break;
    }
  }
  // One test after the switch covers each operator, so no infinity or NaN is carried into the next
  // operand.
  if (!std::isfinite(acc)) {
    error = "Floating point overflow";
    return false;
  }
  return true;
}

void ApplyOperand(const ArithmeticProgram::Operand& operand, TUnpack& pack, double& acc) {
  std::string_view text;
  std::string error;
  double x = 0;
  // An expression that starts or ends with an operator, or has two in a row, yields an empty
  // operand. "-a" therefore fails: the minus is an operator here, not a sign.
  if (operand.text.empty()) {
    error = "Empty operand";
  } else if (operand.literal) {
    text = operand.literalText;
    x = operand.literalValue;
  } else {
    try {
      const TField& f = pack.Section(0).FindField(operand.text);
      text = std::string_view(f.Value, f.Len);
      // A field that is present but holds no finite number counts as 0, whereas a missing field
      // fails through the exception. After '/' such a 0 still ends in the division error.
      if (!TryStrToFloat(text, x) || !std::isfinite(x)) x = 0;
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  // The failures above and those of Apply share one exit, so each message names the value read and
  // the operand.
  if (error.empty() && Apply(operand.op, x, acc, error)) return;
  throw Error("sFieldValue:" + std::string(text) + ":sField:" + operand.text + "," + error);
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
      // Checked after the visit, so the operand before the misplaced operator has been delivered:
      // "a+b*c" visits a and b, then throws at '*'. "a*b+c" passes, since its product comes first.
      if ((c == '*' || c == '/' || c == '^') && (pending == '+' || pending == '-'))
        throw Error("前置机配置错误:" + expression);
      pending = c;
      operand.clear();
    } else {
      operand += c;
    }
  }
  // The last operand has no operator behind it to trigger the visit. An empty expression also gets
  // here and yields one empty operand.
  visit(operand, pending);
}

}  // namespace

std::string RuleTagArgument(const std::string& rule) {
  return rule.size() > kTagLen ? rule.substr(kTagLen) : std::string();
}

std::vector<SelectPair> SelectPairsOf(const std::string& rule) {
  const std::string pairs = RuleTagArgument(rule);
  std::vector<SelectPair> out;
  // No piece count is needed, as a blank piece ends the loop; a blank item in the middle therefore
  // drops the pairs after it. "<SELECT>1=a,2=b" gives (1, a) and (2, b).
  for (int i = 0;; ++i) {
    const std::string item = GetSplitFieldTrim(pairs, i, ',');
    if (item.empty()) break;
    out.push_back({GetSplitFieldTrim(item, 0, '='), GetSplitFieldTrim(item, 1, '=')});
  }
  return out;
}

GetColArgs GetColArgsOf(const std::string& dic) {
  GetColArgs args;
  // dic holds the separator first and the index second: "|,2" means piece 2 of a text split at
  // '|'. The index is set back to -1 on failure, whatever the attempt left in it.
  if (!TryStrToInt(GetSplitField(dic, 1, ','), args.index)) args.index = -1;
  const std::string sep = GetSplitFieldTrim(dic, 0, ',');
  // Only the first character counts; a blank separator keeps the ',' that GetColArgs starts with.
  if (!sep.empty()) args.separator = sep[0];
  return args;
}

std::vector<ArithmeticOperand> ArithmeticOperands(const std::string& expression) {
  std::vector<ArithmeticOperand> operands;
  // An order error leaves this function and the operands gathered so far are lost, unlike in
  // CompileArithmetic, which keeps them.
  WalkArithmetic(expression, [&](const std::string& operand, char pending) {
    operands.push_back({pending, operand});
  });
  return operands;
}

ArithmeticProgram CompileArithmetic(const std::string& expression) {
  ArithmeticProgram p;
  p.expression = expression;
  try {
    WalkArithmetic(expression, [&](const std::string& operand, char pending) {
      ArithmeticProgram::Operand o;
      o.op = pending;
      o.text = operand;
      // "#100" is the number 100; "100" without the mark is looked up as a field name.
      o.literal = !operand.empty() && operand[0] == '#';
      if (o.literal) {
        o.literalText = operand.substr(1);
        // A literal that is no finite number counts as 0, the same as a field value in
        // ApplyOperand.
        if (!TryStrToFloat(o.literalText, o.literalValue) || !std::isfinite(o.literalValue))
          o.literalValue = 0;
      }
      p.operands.push_back(std::move(o));
    });
  } catch (const Error&) {
    // The operands before the operator out of order are still applied first, in turn.
    p.orderError = true;
  }
  return p;
}

void RunArithmetic(const ArithmeticProgram& program, TUnpack& pack, std::string& out) {
  double acc = 0.0;
  for (const ArithmeticProgram::Operand& o : program.operands) ApplyOperand(o, pack, acc);
  // Raised after the operands were applied, so a missing field or a division by zero ahead of the
  // misplaced operator is reported first. out is assigned only on success and keeps its old text
  // when anything throws.
  if (program.orderError) throw Error("前置机配置错误:" + program.expression);
  out = FloatToStr(acc);
}

std::string EvalArithmetic(const std::string& expression, TUnpack& pack) {
  std::string out;
  RunArithmetic(CompileArithmetic(expression), pack, out);
  return out;
}

RequestRuleForm RequestRuleFormOf(const std::string& rule) {
  const std::string trimmed = Trim(rule);
  if (trimmed.empty()) return RequestRuleForm::kDefault;
  // Every tag starts with '<'; most rules are plain field names and skip the tag tests.
  if (rule.find('<') != std::string::npos) {
    // This tag and the next are compared with the trimmed text, so blanks around them do no harm.
    // The tests below look at the rule as written, where a leading blank defeats an exact or
    // prefix match.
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
  // Decided by a "1" item that has another item after it: "1,a,b" is conditional, while "a,1" is
  // still a list of two names.
  if (rule.compare(0, 2, "1,") == 0 ||
      rule.find(",1,") != std::string::npos)  // ("," + rule) holds ",1,"
    return RequestRuleForm::kConditional;
  return RequestRuleForm::kList;
}

RequestRule CompileRequestRule(const std::string& rule, const std::string& def,
                               const std::string& dic, const std::string& notNull,
                               const std::string& list) {
  RequestRule r;
  r.form = RequestRuleFormOf(rule);
  r.rule = rule;
  r.def = def;
  r.dic = dic;
  r.notNull = notNull;
  r.list = list;
  // Malformed arguments raise nothing here. They are kept as marks (decimalsValid false, index -1,
  // orderError true) and take effect when the rule runs.
  switch (r.form) {
    case RequestRuleForm::kDefault:
    case RequestRuleForm::kDateTime:
    case RequestRuleForm::kWtfs:
      break;
    case RequestRuleForm::kIntToDate:
      r.field = dic;
      break;
    case RequestRuleForm::kValues: {
      r.field = dic;
      const std::string items = RuleTagArgument(rule);
      // A tag with nothing after it still gives one item, the empty text, so an empty request
      // value then matches and is replaced by notNull.
      const int n = PieceCount(items, ',');
      for (int i = 0; i < n; ++i) r.values.push_back(GetSplitField(items, i, ','));
      break;
    }
    case RequestRuleForm::kSelect:
      r.field = dic;
      r.pairs = SelectPairsOf(rule);
      break;
    case RequestRuleForm::kIsNull:
      r.field = dic;
      r.second = RuleTagArgument(rule);
      break;
    case RequestRuleForm::kKeepDecimal:
      r.field = RuleTagArgument(rule);
      r.decimalsValid = TryStrToInt(dic, r.decimals);
      break;
    case RequestRuleForm::kGetCol:
      r.field = RuleTagArgument(rule);
      r.getCol = GetColArgsOf(dic);
      break;
    case RequestRuleForm::kArithmetic:
      r.arithmetic = CompileArithmetic(dic);
      break;
    case RequestRuleForm::kConditional:
      // Items of the rule and of def untrimmed; the values read are trimmed.
      r.field = GetSplitField(rule, 1, ',');
      // For the rule "1,a,b", field is a and second is b, the field read when the value of a is
      // not in the list.
      r.second = GetSplitField(rule, 2, ',');
      r.d0 = GetSplitField(def, 0, ',');
      r.d1 = GetSplitField(def, 1, ',');
      r.listItems = "," + list + ",";
      break;
    case RequestRuleForm::kList: {
      // Names and defaults are walked in step. Missing defaults come out empty and surplus ones
      // are ignored; "a,,b" stops at the blank piece and keeps a alone.
      TrimmedPieces names(rule), defaults(def);
      for (;;) {
        const std::string_view n = names.Next();
        if (n.empty()) break;
        r.names.emplace_back(n);
        r.defaults.emplace_back(defaults.Next());
      }
      r.translate = !Trim(dic).empty();
      r.required = notNull == "1";
      break;
    }
  }
  return r;
}

void RunRequestRule(const MappingTables& t, const RequestRule& r, TUnpack& request,
                    std::string& out) {
  switch (r.form) {
    case RequestRuleForm::kDefault:
      return Assign(out, r.def);
    case RequestRuleForm::kDateTime:
      // def serves as the format pattern, and the clock is read on each run rather than at compile
      // time.
      out = FormatDateTime(r.def, Now());
      return;
    case RequestRuleForm::kIntToDate:
      return IntToDate(request, r, out);
    case RequestRuleForm::kValues:
      return ValuesRule(request, r, out);
    case RequestRuleForm::kWtfs:
      // The result is empty text; clearing matters because a caller may pass a buffer that still
      // holds the previous field's value.
      return out.clear();
    case RequestRuleForm::kSelect:
      return SelectRule(request, r, out);
    case RequestRuleForm::kIsNull:
      return IsNullRule(request, r, out);
    case RequestRuleForm::kKeepDecimal:
      return GetFieldByKeepDecimal(request, r, out);
    case RequestRuleForm::kGetCol:
      return GetColRule(request, r, out);
    case RequestRuleForm::kArithmetic:
      return RunArithmetic(r.arithmetic, request, out);
    case RequestRuleForm::kConditional:
      return ConditionalRule(request, r, out);
    case RequestRuleForm::kList:
      return ListRule(t, request, r, out);
  }
}

// columns must hold one entry per name in r.names, in the same order. The form is not checked, so
// only rules compiled as kList belong here.
void RunListRule(const MappingTables& t, const RequestRule& r, TUnpack& request,
                 const int32_t* columns, std::string& out) {
  ListRuleOf(
      t, request, r, [&](size_t i) { return OptionalAt(request, columns[i]); }, out);
}

// Compiles the rule anew on each call; callers that run a rule repeatedly should keep the result
// of CompileRequestRule and use RunRequestRule.
std::string GetFiledByConfig(const MappingTables& t, TUnpack& request, const std::string& rule,
                             const std::string& def, const std::string& dic,
                             const std::string& notNull, const std::string& list) {
  std::string out;
  RunRequestRule(t, CompileRequestRule(rule, def, dic, notNull, list), request, out);
  return out;
}

}  // namespace zelk
