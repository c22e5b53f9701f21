/*
 * Checks how one mapping rule turns the fields of a request into one counter value. Most tests
 * hand ExpectAll a table of cases; Eval builds a fresh request for a case, runs GetFiledByConfig
 * on the tables of the full fixture and returns either the value or the raised error's text, so
 * successes and failures are compared alike. EvalArithmetic is also called directly, to cover its
 * number handling. The last fixture loads a mapping file, looks up a function's field list and
 * evaluates its entries in list order against one request.
 */
#include "mapping/request_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/date_time.h"
#include "mapping/mapping_file.h"
#include "mapping/test_request.h"

namespace zelk {
namespace {

using test_request::ErrorOf;
using test_request::Fields;
using test_request::LoadFixture;
using test_request::Request;
using test_request::RequestLogCapture;

// The five texts handed to GetFiledByConfig, in its argument order. Cases fill them by position
// and all are strings, so reordering the members would change what the cases mean without a
// compile error.
struct Rule {
  std::string rule, def, dic, notNull, list;
};

// An empty request means that the field is absent, which several rules treat differently from a
// field that is present but empty.
struct Case {
  Rule rule;
  Fields request;
  std::string expected;  // the value, or the error text
};

// Bars and brackets keep blank and empty parts visible in a failure message.
std::string Describe(const Rule& r) {
  return "[" + r.rule + "|" + r.def + "|" + r.dic + "|" + r.notNull + "|" + r.list + "]";
}

// gtest constructs the fixture anew for each test, so the tables are loaded per test and no test
// sees another's changes.
class RequestRules : public ::testing::Test {
 protected:
  RequestRules() : t(LoadFixture("full.KWFront")) {}

  // The value counts only when ErrorOf reports "(no error)"; after a raised error the text
  // replaces whatever v holds.
  std::string Eval(const Rule& r, const Fields& fields) {
    Request request(fields);
    std::string v;
    const std::string error = ErrorOf(
        [&] { v = GetFiledByConfig(*t, *request, r.rule, r.def, r.dic, r.notNull, r.list); });
    return error == "(no error)" ? v : error;
  }

  // EXPECT_EQ does not stop the test, so one failing case leaves the later ones running, and the
  // printed rule tells which one failed.
  void ExpectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Eval(c.rule, c.request), c.expected) << Describe(c.rule);
  }

  std::unique_ptr<MappingTables> t;
};

// A notNull of "1" makes the list form raise on an empty value, yet the second case returns ""
// quietly: a rule that is empty or only blanks yields def before the null check or the dictionary
// applies.
TEST_F(RequestRules, BlankRuleGivesTheDefaultWithoutChecks) {
  ExpectAll({
      {{"", "0", "", "1", ""}, {}, "0"},
      {{"   ", "", "exchange_type", "1", ""}, {}, ""},
  });
}

// The date is taken before and after the evaluation, and either is accepted, so a run that crosses
// midnight still passes.
TEST_F(RequestRules, FormatDateTimeWritesNowWithThePattern) {
  for (const std::string rule : {"<FORMATDATETIME>", " <FORMATDATETIME> "}) {
    const std::string before = FormatDateTime("yyyymmdd", Now());
    const std::string v = Eval({rule, "yyyymmdd", "", "", ""}, {});
    const std::string after = FormatDateTime("yyyymmdd", Now());
    EXPECT_TRUE(v == before || v == after) << v;
  }
  // Quoted text in the pattern is copied as it is, so this result does not depend on the clock.
  EXPECT_EQ(Eval({"<FORMATDATETIME>", "'fixed'", "", "", ""}, {}), "fixed");
}

// Here dic names the field to read. Only an absent field gives def; one that is present but is no
// whole number gives "0" instead, as "2024.5" does. A leading blank is accepted, and a minus sign
// stays in front of the year.
TEST_F(RequestRules, IntToDateFormatsTheFieldOrFallsBack) {
  ExpectAll({
      {{"<INTTODATE>", "D", "trade_date", "", ""}, {{"trade_date", "20240131"}}, "2024-01-31"},
      {{"<INTTODATE>", "D", "trade_date", "", ""}, {{"trade_date", " 20240131"}}, "2024-01-31"},
      // The value is read as it stands, and a whole number takes no trailing blanks.
      {{"<INTTODATE>", "D", "trade_date", "", ""}, {{"trade_date", "20240131 "}}, "0"},
      {{"<INTTODATE>", "D", "trade_date", "", ""}, {{"trade_date", "-20240131"}}, "-2024-01-31"},
      {{"<INTTODATE>", "D", "trade_date", "", ""}, {{"trade_date", "2024.5"}}, "0"},
      {{"<INTTODATE>", "D", "trade_date", "", ""}, {}, "D"},
  });
}

// For this tag notNull is the replacement text, not a flag: 9 is in the list 0,9 and becomes "1",
// while 5 is not and passes unchanged. With nothing after the tag the list still holds one empty
// item, so a present but empty field is replaced by "S".
TEST_F(RequestRules, ValuesSubstitutesListedValues) {
  const Rule r{"<VALUES>0,9", "D", "entrust_bs", "1", ""};
  ExpectAll({
      {r, {{"entrust_bs", "9"}}, "1"},
      {r, {{"entrust_bs", "0"}}, "1"},
      {r, {{"entrust_bs", "5"}}, "5"},
      {r, {{"entrust_bs", " 9"}}, " 9"},  // untrimmed, so not listed
      {r, {}, "D"},
      {{"<VALUES>", "D", "entrust_bs", "S", ""}, {{"entrust_bs", ""}}, "S"},  // the one empty value
  });
}

// Neither def, the field's value nor a notNull of "1" has any effect on this tag.
TEST_F(RequestRules, WtfsIsAlwaysEmpty) {
  ExpectAll({{{"<WTFS>", "D", "stock_code", "1", ""}, {{"stock_code", "1"}}, ""}});
}

// The value of the field named by dic picks a pair, and the pair's right side names the field to
// return: 2 picks 2=bond_code, which gives 110. Blanks around the value and around both sides of a
// pair are ignored, but the returned value keeps its own, as " x " shows. An empty piece ends the
// list, so in "1=stock_code,,2=bond_code" the second pair is not reached.
TEST_F(RequestRules, SelectTakesTheFieldOfTheMatchingPair) {
  const Rule r{"<SELECT>1=stock_code,2=bond_code", "NONE", "exchange_type", "", ""};
  const Fields both = {{"stock_code", "600000"}, {"bond_code", "110"}};
  // Works on a copy, so each case starts from the same two fields and adds only its own
  // exchange_type.
  auto with = [&](const std::string& v) {
    Fields f = both;
    f.push_back({"exchange_type", v});
    return f;
  };
  ExpectAll({
      {r, with("1"), "600000"},
      {r, with("2"), "110"},
      {r, with(" 2 "), "110"},
      {r, {{"exchange_type", "2"}}, "NONE"},  // the paired field is absent
      {r, with("3"), "NONE"},                 // no pair names the value
      {r, with(""), "NONE"},
      {r, both, "NONE"},
      {{"<SELECT> 1 = stock_code , 2= bond_code ", "NONE", "exchange_type", "", ""},
       with("2"),
       "110"},
      {{"<SELECT>1=stock_code,,2=bond_code", "NONE", "exchange_type", "", ""}, with("2"), "NONE"},
      {{"<SELECT>", "NONE", "exchange_type", "", ""}, with("1"), "NONE"},
      {{"<SELECT>1=padded", "NONE", "exchange_type", "", ""},
       {{"exchange_type", "1"}, {"padded", " x "}},
       " x "},
  });
}

// dic names the first field and the text after the tag the second. Blanks count as empty for the
// first, and the second's value comes back trimmed. def depends on whether the second exists:
// absent gives "D", present but empty gives "".
TEST_F(RequestRules, IsNullTakesTheSecondFieldWhenTheFirstIsEmpty) {
  const Rule r{"<ISNULL>bond_code", "D", "stock_code", "", ""};
  ExpectAll({
      {r, {{"stock_code", "600000"}, {"bond_code", "110"}}, "600000"},
      {r, {{"stock_code", "  "}, {"bond_code", " 110 "}}, "110"},
      {r, {{"stock_code", ""}}, "D"},
      {r, {{"bond_code", ""}}, ""},  // exists but empty
      {r, {}, "D"},
  });
}

// dic is the number of decimals to keep. Digits past it are dropped, so 12.3456 with 2 becomes
// 12.34; shorter values are not padded, so 12.3 stays 12.3. With 0 the point goes as well.
TEST_F(RequestRules, KeepDecimalCutsWithoutRounding) {
  ExpectAll({
      {{"<KPDECP>price", "D", "2", "", ""}, {{"price", "12.3456"}}, "12.34"},
      {{"<KPDECP>price", "D", "2", "", ""}, {{"price", "12.3"}}, "12.3"},
      {{"<KPDECP>price", "D", "0", "", ""}, {{"price", "12.3456"}}, "12"},
      {{"<KPDECP>price", "D", "2", "", ""}, {{"price", " 12 "}}, "12"},
      {{"<KPDECP>price", "D", "2", "", ""}, {}, "D"},
      {{"<KPDECP>price", "D", "x", "", ""}, {{"price", "12"}}, "12"},  // no point: dic unread
  });
}

// dic holds the separator, a comma and a column counted from zero: "|,2" takes C from A|B|C. With
// nothing before the comma the split is at commas. A column past the last piece gives "", whereas
// an absent field gives def.
TEST_F(RequestRules, GetColTakesOnePieceAtTheSeparator) {
  ExpectAll({
      {{"<GETCOL>code", "D", ",1", "", ""}, {{"code", "A,B,C"}}, "B"},
      {{"<GETCOL>code", "D", "|,2", "", ""}, {{"code", "A|B|C"}}, "C"},
      {{"<GETCOL>code", "D", " ,0", "", ""},
       {{"code", " A ,B"}},
       "A "},  // blank: ","; untrimmed piece
      {{"<GETCOL>code", "D", ",5", "", ""}, {{"code", "A,B,C"}}, ""},
      {{"<GETCOL>code", "D", ",1", "", ""}, {}, "D"},
      // A GBK character whose second byte is "|" splits there, as every split does.
      {{"<GETCOL>code", "D", "|,1", "", ""}, {{"code", "\x81|B"}}, "B"},
  });
}

// Neither mistake raises, so the log is the only sign of it. Bad decimals leave the value uncut,
// while a bad column gives def.
TEST_F(RequestRules, MisconfiguredDecimalsOrColumnAreLogged) {
  // Has to exist before the cases run in order to collect their messages.
  RequestLogCapture log;
  ExpectAll({
      {{"<KPDECP>price", "D", "x", "", ""}, {{"price", "12.3456"}}, "12.3456"},
      {{"<GETCOL>code", "D", "x", "", ""}, {{"code", "A,B"}}, "D"},
  });
  const std::vector<std::string> expected = {"GetFieldByKeepDecimal, 配置错误，小数点位数错误:x",
                                             "<GETCOL>配置错误，列数错误：x"};
  // Comparing the whole list also checks the order of the messages and that no other was written.
  EXPECT_EQ(log.Texts(), expected);
}

// A leading # marks a literal, and any other operand is a field name: 100*2+1.5 gives 201.5.
// Errors of the evaluator pass through the rule unchanged. A leading minus is an operator with
// nothing on its left, so "-#1" fails with an empty operand instead of giving -1.
TEST_F(RequestRules, ArithmeticEvaluatesTheDicExpression) {
  ExpectAll({
      {{"<ARITHMETIC>", "", "#10/#4", "", ""}, {}, "2.5"},
      {{"<ARITHMETIC>", "", "entrust_amount*#2+price", "", ""},
       {{"entrust_amount", "100"}, {"price", "1.5"}},
       "201.5"},
      {{"<ARITHMETIC>", "", "#10/#0", "", ""},
       {},
       "sFieldValue:0:sField:#0,Floating point division by zero"},
      {{"<ARITHMETIC>", "", "-#1", "", ""}, {}, "sFieldValue::sField:,Empty operand"},
  });
}

// Tests the first field, or d0 when it is absent, against the list. A listed value gives d1; any
// other gives the trimmed second field, or d1 when that is absent. So 600000 leads to bond_code's
// 110 and 0 leads to X. The trailing comma in "0," adds an empty item: with plain "0" an empty
// stock_code is not listed and gives 110.
TEST_F(RequestRules, ConditionalFormTestsTheFirstFieldAgainstTheList) {
  const Rule r{"1,stock_code,bond_code", "0,X", "", "", "0,"};
  ExpectAll({
      {r, {{"stock_code", "600000"}, {"bond_code", " 110 "}}, "110"},
      {r, {{"stock_code", "0"}, {"bond_code", "110"}}, "X"},
      {r,
       {{"stock_code", " "}, {"bond_code", "110"}},
       "X"},                                 // an empty value matches the empty item
      {r, {{"bond_code", "110"}}, "X"},      // absent: d0, which is listed
      {r, {{"stock_code", "600000"}}, "X"},  // second field absent: d1
      {{"1,stock_code,bond_code", "9,X", "", "", "0"}, {{"bond_code", "110"}}, "110"},
      {{"1,stock_code,bond_code", "0,X", "", "", "0"},
       {{"stock_code", ""}, {"bond_code", "110"}},
       "110"},
  });
}

// Names and defaults pair up by position, and a blank or absent value takes its default, so with
// only a=1 "a,b" gives "1,y". An empty name ends the list: "a,,b" stops after a, and ",a" yields
// nothing. notNull "1" turns an empty result into an error.
TEST_F(RequestRules, ListFormJoinsValuesOrDefaults) {
  ExpectAll({
      {{"a,b", "x,y", "", "", ""}, {{"a", "1"}}, "1,y"},
      {{"a, b ", "x,y", "", "", ""}, {{"a", " 1 "}, {"b", "2"}}, "1,2"},
      {{"a", "x", "", "", ""}, {{"a", " "}}, "x"},
      {{"A", "x", "", "", ""}, {{"a", "1"}}, "x"},  // exact case
      {{"a,,b", "x,y,z", "", "", ""}, {{"b", "2"}}, "x"},
      {{",a", "x", "", "", ""}, {{"a", "1"}}, ""},
      {{"fund_account", "", "", "1", ""}, {}, "字段(fund_account,)转换失败！"},
      {{"fund_account", "", "", "1", ""}, {{"fund_account", "10001"}}, "10001"},
  });
}

// Defaults are translated too: an absent exchange_type takes 1 and becomes SH. The null check
// looks at the translated text, since market 8 translates to "" and raises only when notNull is
// "1". A blank dictionary name switches translation off, so 9 stays 9.
TEST_F(RequestRules, ListFormTranslatesThroughDict2GT) {
  ExpectAll({
      {{"exchange_type", "1", "exchange_type", "", ""}, {}, "SH"},
      {{"exchange_type", "1", "exchange_type", "", ""}, {{"exchange_type", "2"}}, "SZ"},
      {{"exchange_type", "1", "exchange_type", "", ""},
       {{"exchange_type", "3"}},
       "未经转化的数据字典:exchange_type,3"},
      {{"market", "", "market", "", ""},
       {{"market", "9"}},
       "字段[market,]数据字典名[market]内容[9]不支持进行转换"},
      {{"market", "", "market", "", ""}, {{"market", "8"}}, ""},
      {{"market", "", "market", "1", ""}, {{"market", "8"}}, "字段(market,)转换失败！"},
      {{"market", "", "  ", "", ""}, {{"market", "9"}}, "9"},
  });
}

// An unknown tag is read as a field name that the request lacks, which gives def. In the last case
// the tag counts although text stands before it, and the empty item in its list matches the empty
// field v, giving "n".
TEST_F(RequestRules, MalformedRulesFallBackWithoutFailing) {
  ExpectAll({
      {{"\xFF\xFE\x81", "d", "", "", ""}, {}, "d"},
      {{"<UNKNOWN>x", "d", "", "", ""}, {}, "d"},
      {{"<KPDECP>", "d", "2", "", ""}, {}, "d"},
      {{"<GETCOL>", "d", "", "", ""}, {}, "d"},
      {{"<ISNULL>", "d", "", "", ""}, {}, "d"},
      {{"<select>1=a", "d", "", "", ""}, {}, "d"},  // tags are case-sensitive: a field list
      {{"1,", "d0,d1", "", "", ""}, {}, "d1"},
      {{"x<VALUES>,", "d", "v", "n", ""}, {{"v", ""}}, "n"},
  });
}

// ^ is whole-number division that rounds both operands first: 7.5 becomes 8 and 8/2 is 4, while
// 6.5 becomes 6 and gives 3. For the same reason a divisor of 0.4 is a division by zero.
// Multiplying or dividing after an addition or subtraction is refused, so a+b*#2 is an error and
// not 14 or 11. Results keep 15 significant digits, which is why 1/3 ends after fifteen threes.
TEST(EvalArithmetic, ComputesLeftToRightFromFieldsAndLiterals) {
  Request pack({{"a", "3"}, {"b", "4"}, {"price", "12.500"}, {"text", "abc"}, {"a b", "5"}});
  // Hides the outer Case inside this test. The request is shared by all expressions, so a case
  // needs only the expression and its result.
  struct Case {
    std::string expression, expected;
  };
  const std::vector<Case> cases = {
      {"a*#2+b", "10"},
      {"#7^#2", "3"},
      {"#7.5^#2", "4"},  // both rounded half to even first
      {"#6.5^#2", "3"},
      {"#0.1+#0.2", "0.3"},
      {"#1/#3", "0.333333333333333"},
      {"price", "12.5"},
      {"text+#1", "1"},     // not a number: 0
      {"missing*#5", "0"},  // absent: 0
      {"a b", "5"},         // blanks belong to the operand
      {"#x", "0"},
      {"#1E20", "1E20"},
      {"#100000000000000+#0.5", "100000000000001"},  // an exact tie goes away from zero
      {"#0-#1000000000000005", "-1.00000000000001E15"},
      {"#2*#3/#4-#1", "0.5"},
      {"a+b*#2", "前置机配置错误:a+b*#2"},
      {"#1-#8^#2", "前置机配置错误:#1-#8^#2"},
      {"", "sFieldValue::sField:,Empty operand"},
      {"#1+", "sFieldValue::sField:,Empty operand"},
      {"#1++#2", "sFieldValue::sField:,Empty operand"},
      {"#7^#0", "sFieldValue:0:sField:#0,Division by zero"},
      {"#7^#0.4", "sFieldValue:0.4:sField:#0.4,Division by zero"},
      {"#1/a/#0", "sFieldValue:0:sField:#0,Floating point division by zero"},
      {"#1e300*#1e300", "sFieldValue:1e300:sField:#1e300,Floating point overflow"},
      {"#1e30^#2", "sFieldValue:2:sField:#2,Invalid floating point operation"},
  };
  for (const Case& c : cases) {
    std::string v;
    const std::string error = ErrorOf([&] { v = EvalArithmetic(c.expression, *pack); });
    EXPECT_EQ(error == "(no error)" ? v : error, c.expected) << c.expression;
  }
}

// The worked example's request map against requests, entry by entry, as SetReqFields
// evaluates it.
class WorkedExampleRequest : public ::testing::Test {
 protected:
  // Returns "name=value" for each entry, with the error text in place of the value where an entry
  // raised, so one refused entry does not hide the rest. A function without a list gives an empty
  // vector. The list is borrowed through a plain pointer; t and c are locals that stay alive until
  // the loop is over.
  std::vector<std::string> Values(const std::string& fixture, int frontFuncNo,
                                  const std::string& id, const Fields& fields) {
    auto t = LoadFixture(fixture);
    MappingCaches c;
    const TFieldMapList* map = GetFieldList(*t, c, frontFuncNo, id, false);
    std::vector<std::string> values;
    if (map == nullptr) return values;
    Request request(fields);
    for (const TFieldMapRec& r : *map) {
      std::string v;
      const std::string error = ErrorOf([&] {
        v = GetFiledByConfig(*t, *request, r.sKWField, r.sDefaultValue, r.sDic, r.sNotNull,
                             r.sComStr);
      });
      values.push_back(std::string(r.sFieldName) + "=" + (error == "(no error)" ? v : error));
    }
    return values;
  }

  // Set again with each test's fixture, so no expected value carries a date over from an earlier
  // test.
  const std::string today = FormatDateTime("yyyymmdd", Now());
};

// With only fund_account sent, the other entries show what they fall back to; sending 300 and
// exchange type 2 then replaces 0 and SH with 300 and SZ.
TEST_F(WorkedExampleRequest, FillsEveryCounterField) {
  const std::vector<std::string> expected = {"FID_ALPHA=10001", "FID_BETA=0", "FID_GAMMA=SH",
                                             "FID_DELTA=" + today};
  EXPECT_EQ(Values("worked_example.KWFront", 301, "700001", {{"fund_account", "10001"}}), expected);
  const std::vector<std::string> explicitValues = {"FID_ALPHA=10001", "FID_BETA=300",
                                                   "FID_GAMMA=SZ", "FID_DELTA=" + today};
  EXPECT_EQ(Values("worked_example.KWFront", 301, "700001",
                   {{"fund_account", "10001"}, {"entrust_amount", "300"}, {"exchange_type", "2"}}),
            explicitValues);
}

// A fund_account of blanks counts as empty and raises for its own entry alone; the entry at index
// 2 still gets its value.
TEST_F(WorkedExampleRequest, RefusesAnEmptyFundAccount) {
  const std::vector<std::string> v = Values("worked_example.KWFront", 301, "700001",
                                            {{"fund_account", " "}, {"exchange_type", "1"}});
  // ASSERT ends the test on a wrong size, since the index accesses below would otherwise read past
  // the end.
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], "FID_ALPHA=字段(fund_account,)转换失败！");
  EXPECT_EQ(v[2], "FID_GAMMA=SH");
}

// The whole vector is compared, so a new entry in the fixture's list needs its line here, in the
// same position. The last expected name is exactly 63 characters long and ends inside a word,
// which pins where a longer field name is cut.
TEST_F(WorkedExampleRequest, EveryRuleFormOfTheFullFileHasItsValue) {
  const Fields request = {
      {"trade_date", "20240131"}, {"entrust_bs", "9"},       {"exchange_type", "1"},
      {"stock_code", "600000"},   {"bond_code", "110"},      {"price", "12.3456"},
      {"code_list", "A,B,C"},     {"entrust_amount", "100"}, {"fund_account", "10001"},
      {"branch_no", ""},          {"password", "secret"},    {"position_str", "7"}};
  const std::vector<std::string> expected = {
      "FID_CONST=0",
      "FID_DATE=" + today,
      "FID_INTDATE=2024-01-31",
      "FID_VALUES=1",
      "FID_WTFS=",
      "FID_SELECT=600000",
      "FID_ISNULL=600000",
      "FID_KPDECP=12.34",
      "FID_GETCOL=B",
      "FID_ARITH=212.3456",
      "FID_COND=110",
      "FID_LIST=10001,B",
      "FID_DICT=SH",
      "FID_MUST=10001",
      "FID_KHH=",  // computed by the request builder itself
      "FID_BROWINDEX=7",
      "FID_JYMM=secret",
      "FID_NOCODE=600000",
      "FID_PADDED=600000",
      "FID_THIS_NAME_IS_LONGER_THAN_SIXTY_THREE_CHARACTERS_AND_THEREFO=600000",
  };
  EXPECT_EQ(Values("full.KWFront", 401, "800001", request), expected);
}

}  // namespace
}  // namespace zelk
