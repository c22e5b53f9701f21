#include "mapping/answer_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/date_time.h"
#include "common/error.h"
#include "mapping/answer_assembly.h"
#include "mapping/answer_test_support.h"

namespace zelk {
namespace {

using testing_support::AddDict;
using testing_support::LogCapture;
using testing_support::Pack;
using testing_support::Rec;

struct Case {
  TFieldMapRec rec;
  std::string expected;
};

std::string Describe(const TFieldMapRec& r) {
  return std::string(r.sKWField) + "|" + r.sDefaultValue + "|" + r.sDic + "|" + r.sNotNull + "|" +
         r.sComStr;
}

std::string ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

bool AllDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

class AnswerRules : public ::testing::Test {
 protected:
  AnswerRules()
      : answer({"FID_ALPHA", "FID_BETA", "empty", "padded", "price", "bad", "x", "y", "bs",
                "entrust_amount", "date", "time", "code", "a", "neg", "m1", "bs_tail", "tie"},
               {{"ABC", "12", "", " x ", "0012.500", "abc", "1", "2.5", "1", "-200", "2024-01-05",
                 "9:05:07", "12340560", "9", "-9223372036854775808", "-1", "AB",
                 "-1000000000000005"}}),
        request({"error_no", "blank", "stock_code", "pos"}, {{"0", "", "600000", "7"}}) {
    AddDict(t.lstDict2KW, "D,ABC", "X");
    AddDict(t.lstDict2KW, "D,fallback", "F");
    AddDict(t.lstDict2KW, "D2,1,ABC", "Y");
    AddDict(t.lstDict2KW, "bs,FID_ALPHA,1,ABC", "Z");
    AddDict(t.lstDict2KW, "D,x", "trimmed");
  }

  std::string Eval(const TFieldMapRec& r) {
    return GetAnswerFieldValue(t, 301, *request, *answer, r);
  }

  void ExpectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Eval(c.rec), c.expected) << Describe(c.rec);
  }

  MappingTables t;
  Pack answer;
  Pack request;
};

TEST_F(AnswerRules, KindsTakeTheirValueOrFallBack) {
  ExpectAll({
      // A blank or unknown kind is a constant column; kinds compare case-sensitively.
      {Rec("c", "", "FID_ALPHA", "const"), "const"},
      {Rec("c", "6", "FID_ALPHA", "const"), "const"},
      {Rec("c", "<trim>", "padded", "const"), "const"},
      // "2": the front request's field; an existing empty field stays empty.
      {Rec("c", "2", "error_no", "d"), "0"},
      {Rec("c", "2", "blank", "d"), ""},
      {Rec("c", "2", "FID_ALPHA", "d"), "d"},
      // "4": the counter column named like the front column itself.
      {Rec("FID_ALPHA", "4", "", "d"), "ABC"},
      {Rec("empty", "4", "", "d"), "d"},
      {Rec("nope", "4", "", "d"), "d"},
      // "5": empty when the dictionary translates, else the column, else a2.
      {Rec("c", "5", "FID_ALPHA", "d", "D"), ""},
      {Rec("c", "5", "FID_BETA", "none", "D"), "12"},
      {Rec("c", "5", "nope", "d", "D"), "d"},
  });
}

TEST_F(AnswerRules, ConvertAnswerFieldValueForms) {
  ExpectAll({
      // a3 blank: the column untrimmed, a2 when absent or empty.
      {Rec("c", "1", "padded", "d"), " x "},
      {Rec("c", "1", "empty", "d"), "d"},
      {Rec("c", "1", "nope", "d"), "d"},
      // <SPACE>: the same with a required lookup.
      {Rec("c", "1", "padded", "d", "<SPACE>"), " x "},
      {Rec("c", "1", "empty", "d", "<SPACE>"), "d"},
      {Rec("c", "1", "nope", "d", "<SPACE>"), "d"},
      // <FLOAT>: the value as number text.
      {Rec("c", "1", "price", "d", "<FLOAT>"), "12.5"},
      {Rec("c", "1", "tie", "d", "<FLOAT>"), "-1.00000000000001E15"},
      {Rec("c", "1", "bad", "d", "<FLOAT>"), "d"},
      {Rec("c", "1", "nope", "d", "<FLOAT>"), "d"},
      // <SUM>: absent columns take the item of a2 at the same position.
      {Rec("c", "1", "x,y,z", ",,5", "<SUM>"), "8.5"},
      {Rec("c", "1", "x,bad,z", "", "<SUM>"), "1"},
      {Rec("c", "1", "x,,y", "", "<SUM>"), "1"},
      {Rec("c", "1", "", "", "<SUM>"), "0"},
      {Rec("c", "1", "z,w", "1.5,abc", "<SUM>"), "1.5"},
  });
}

TEST_F(AnswerRules, ConvertAnswerFieldTranslatesThroughDictionaries) {
  ExpectAll({
      {Rec("c", "1", "FID_ALPHA", "", "D"), "X"},
      // The columns' values are trimmed and joined by ",".
      {Rec("c", "1", "padded", "", "D"), "trimmed"},
      {Rec("c", "1", "bs,FID_ALPHA", "", "D2"), "Y"},
      // A failed lookup or an empty value translates a2 instead.
      {Rec("c", "1", "nope", "ABC", "D"), "X"},
      {Rec("c", "1", "empty", "fallback", "D"), "F"},
      {Rec("c", "1", "FID_BETA", "", "D"), ""},
      // A list in a3 reads those columns and is itself the dictionary name.
      {Rec("c", "1", "ignored", "ignored", "bs,FID_ALPHA"), "Z"},
  });
  EXPECT_EQ(ErrorText([&] { Eval(Rec("c", "1", "", "", "bs,nope")); }), "找不到列 nope");
}

TEST_F(AnswerRules, CalcAnswerFieldOperations) {
  ExpectAll({
      {Rec("c", "3", "FID_BETA*#100", "d"), "1200"},
      {Rec("c", "3", "FID_BETA+#0.5", "d"), "12.5"},
      {Rec("c", "3", "FID_BETA-y", "d"), "9.5"},
      {Rec("c", "3", "#10/#4", "d"), "2.5"},
      {Rec("c", "3", "#100000000000000+#0.5", "d"), "100000000000001"},  // tie: away from 0
      {Rec("c", "3", "#10<DIV>#4", "d"), "2"},
      {Rec("c", "3", "#10<DIV>#2.5", "d"), "5"},  // 2.5 rounds to 2
      {Rec("c", "3", "#11<DIV>#3.5", "d"), "2"},  // 3.5 rounds to 4
      {Rec("c", "3", "#0<DIV>#4", "d"), "d"},
      {Rec("c", "3", "#0/FID_BETA", "d"), "d"},
      {Rec("c", "3", "FID_BETA/nope", "d"), "d"},
      // "+" is found before the others, then "-": a-b-c is a minus the column "b-c".
      {Rec("c", "3", "a-b-c", "d"), "9"},
      // No precedence and one operator only: "#2*#3" is a literal that is no number.
      {Rec("c", "3", "#2*#3+#1", "d"), "1"},
      // Empty operands, non-numbers and absent columns count 0.
      {Rec("c", "3", "+#3", "d"), "3"},
      {Rec("c", "3", "bad*#1", "d"), "0"},
      {Rec("c", "3", "#abc+#1", "d"), "1"},
      {Rec("c", "3", "FID_BETA", "d"), "d"},
  });
}

TEST_F(AnswerRules, CalcAnswerFieldDivGuardsItsIntegerRange) {
  EXPECT_EQ(ErrorText([&] { Eval(Rec("c", "3", "#1e300<DIV>#2", "d")); }),
            "Invalid floating point operation");
  EXPECT_EQ(ErrorText([&] { Eval(Rec("c", "3", "#2<DIV>#1e19", "d")); }),
            "Invalid floating point operation");
  // A divisor that rounds to 0 would divide by zero.
  EXPECT_EQ(Eval(Rec("c", "3", "#7<DIV>#0.4", "d")), "d");
  // The most negative value divided by -1 does not fit; the quotient is still exact text.
  EXPECT_EQ(Eval(Rec("c", "3", "neg<DIV>m1", "d")), "9.22337203685478E18");
}

TEST_F(AnswerRules, TrimAbsRightStr) {
  ExpectAll({
      {Rec("c", "<TRIM>", "padded"), "x"},
      {Rec("c", "<ABS>", "entrust_amount", "", "bs", "1=-,2=+"), "-200"},
      {Rec("c", "<ABS>", "x", "", "bs", "1=-,2=+"), "-1"},
      {Rec("c", "<ABS>", "entrust_amount", "", "bs", "2=+"), "200"},
      {Rec("c", "<ABS>", "entrust_amount", "", "bs_tail", "\"ab=a b \""), "a b 200"},
      {Rec("c", "<ABS>", "price", "", "nope", ""), "12.5"},
      {Rec("c", "<ABS>", "bad", "", "", ""), "0"},
      {Rec("c", "<RIGHTSTR>", "date", "d", "5"), "01-05"},
      {Rec("c", "<RIGHTSTR>", "FID_ALPHA", "d", "0"), "ABC"},
      {Rec("c", "<RIGHTSTR>", "FID_ALPHA", "d", "9"), "ABC"},
      {Rec("c", "<RIGHTSTR>", "padded", "d", "1"), "x"},
      {Rec("c", "<RIGHTSTR>", "nope", "fallback", ""), "fallback"},
      {Rec("c", "<RIGHTSTR>", "nope", "fallback", "4"), "back"},
  });
  EXPECT_EQ(ErrorText([&] { Eval(Rec("c", "<TRIM>", "nope")); }), "找不到列 nope");
}

TEST_F(AnswerRules, RightStrCutsBytesOfTheTrimmedValue) {
  Pack five({"v"}, {{" ABCDE "}});
  TFieldMapRec r = Rec("c", "<RIGHTSTR>", "v", "d", "3");
  EXPECT_EQ(GetAnswerFieldValue(t, 301, *request, *five, r), "CDE");
}

TEST_F(AnswerRules, FormatKeepsOnlyDigits) {
  ExpectAll({
      {Rec("c", "<FORMAT>", "date"), "20240105"},
      {Rec("c", "<FORMAT>", "time"), "90507"},
      {Rec("c", "<FORMAT>", "FID_ALPHA"), ""},
  });
  const std::string today = Eval(Rec("c", "<FORMAT>", "<TODAY>"));
  EXPECT_EQ(today.size(), 8u);
  EXPECT_TRUE(AllDigits(today)) << today;
  EXPECT_EQ(today.substr(0, 2), FormatDateTime("yyyy", Now()).substr(0, 2));
  const std::string now = Eval(Rec("c", "<FORMAT>", "<CURRENTTIME>"));
  EXPECT_EQ(now.size(), 6u);
  EXPECT_TRUE(AllDigits(now)) << now;
  // An empty or absent column gives the digits of the current date-time text.
  for (const char* col : {"empty", "nope"}) {
    const std::string s = Eval(Rec("c", "<FORMAT>", col));
    EXPECT_GE(s.size(), 8u) << col;
    EXPECT_TRUE(AllDigits(s)) << s;
    EXPECT_EQ(s.substr(0, 8), FormatDateTime("yyyymmdd", Now())) << col;
  }
}

TEST_F(AnswerRules, FormatLogsAndUsesNowWhenTheColumnCannotBeRead) {
  Pack noRows({"date"}, {});
  LogCapture log;
  const std::string s =
      GetAnswerFieldValue(t, 301, *request, *noRows, Rec("c", "<FORMAT>", "date", "", "dic"));
  EXPECT_EQ(s.substr(0, 8), FormatDateTime("yyyymmdd", Now()));
  EXPECT_EQ(log.Count("formatField-sFiledName:date"), 1);
}

TEST_F(AnswerRules, CopyAndStrReplace) {
  ExpectAll({
      {Rec("c", "<COPYANDSTRREPLACE>", "date", "d", "1-0-<BAR>-"), "20240105"},
      {Rec("c", "<COPYANDSTRREPLACE>", "date", "d", "1-7-<BAR>-"), "202401"},
      {Rec("c", "<COPYANDSTRREPLACE>", "code", "d", "5-0-0-X"), "X56X"},
      {Rec("c", "<COPYANDSTRREPLACE>", "code", "d", "0-4-3-"), "124"},
      {Rec("c", "<COPYANDSTRREPLACE>", "code", "d", "8-0-0-X"), "X"},
      // Bad numbers, an empty old text, a start past the end or nothing cut out: a2.
      {Rec("c", "<COPYANDSTRREPLACE>", "code", "d", "x-0-0-X"), "d"},
      {Rec("c", "<COPYANDSTRREPLACE>", "code", "d", "1-y-0-X"), "d"},
      {Rec("c", "<COPYANDSTRREPLACE>", "code", "d", "1-0--X"), "d"},
      {Rec("c", "<COPYANDSTRREPLACE>", "code", "d", "9-0-0-X"), "d"},
      {Rec("c", "<COPYANDSTRREPLACE>", "empty", "d", "0-0-0-X"), "d"},
      {Rec("c", "<COPYANDSTRREPLACE>", "nope", "d", "1-0-0-X"), "d"},
      // Replaced text is not scanned again.
      {Rec("c", "<COPYANDSTRREPLACE>", "bad", "d", "1-0-a-aa"), "aabc"},
  });
}

TEST_F(AnswerRules, PositionAdvancesWhenAFullPageCameBack) {
  struct PageCase {
    std::vector<std::string> cols;
    testing_support::Row values;
    int counterRows;
    std::string expected;
  } cases[] = {
      {{"pos", "request_num"}, {"7", "50"}, 50, "8"},
      {{"pos", "request_num"}, {"7", "50"}, 49, "7"},
      {{"pos", "request_num"}, {"7", "49.5"}, 50, "8"},  // 49.5 rounds to 50
      {{"pos"}, {"7"}, 99, "7"},
      {{"pos"}, {"7"}, 100, "8"},
      {{"pos", "request_num"}, {"7", "abc"}, 100, "8"},
      {{"pos", "request_num"}, {"", "1"}, 1, "2"},
      {{"pos", "request_num"}, {"", "1"}, 0, "1"},
      {{"pos", "request_num"}, {"x", "1"}, 1, "1"},
      {{"pos", "request_num"}, {"2147483647", "1"}, 1, "2147483648"},
  };
  for (const PageCase& c : cases) {
    Pack req(c.cols, {c.values});
    Pack ans({"v"}, std::vector<testing_support::Row>(static_cast<size_t>(c.counterRows), {"r"}));
    EXPECT_EQ(GetAnswerFieldValue(t, 301, *req, *ans, Rec("c", "<POSTR>", "pos")), c.expected)
        << c.values[0] << " rows " << c.counterRows;
  }
}

TEST_F(AnswerRules, AritexEvaluatesOnTheCounterRow) {
  EXPECT_EQ(Eval(Rec("c", "<ARITEX>", "FID_BETA*#2+x")), "25");
  EXPECT_EQ(ErrorText([&] { Eval(Rec("c", "<ARITEX>", "x+FID_BETA*#2")); }),
            "前置机配置错误:x+FID_BETA*#2");
}

}  // namespace
}  // namespace zelk
