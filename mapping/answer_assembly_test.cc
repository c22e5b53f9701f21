/*
 * Checks whole front answers and the row filter on its own. Assembly holds the tables, request,
 * map and output that a test adjusts before calling Deal, which writes the answer and parses it
 * again through ReadBack, so that header, names and rows can be compared as plain values.
 * LogCapture is added where the line logged for a dropped row matters. The last test takes its
 * rules from a mapping file instead of building them by hand.
 */
#include "mapping/answer_assembly.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "mapping/answer_test_support.h"
#include "mapping/mapping_file.h"

namespace zelk {
namespace {

using testing_support::LogCapture;
using testing_support::Pack;
using testing_support::Rec;
using testing_support::Row;

// The front answer as written: header text and the rows read back.
struct FrontAnswer {
  std::string header;  // the 17 header bytes, 0x01 shown as "|"
  std::vector<std::string> names;
  std::vector<Row> rows;
};

// Values are fetched by column name, so the maps in these tests give each column a name of its
// own.
FrontAnswer ReadBack(const TPack& out) {
  FrontAnswer a;
  const std::string bytes(out.Buffer(), static_cast<size_t>(out.Position()));
  // The header is cut from the raw bytes because its padding matters: 5 characters, a separator,
  // 10 characters and a separator make 17.
  a.header = testkit::Shown(bytes.substr(0, 17));
  TUnpack reader(true);
  reader.Open(bytes.data(), static_cast<int32_t>(bytes.size()));
  TUnpackSection& s = reader.Section(0);
  for (int32_t i = 0; i < s.Cols(); ++i) a.names.push_back(s.Name(i).AsString());
  for (; !s.Eof(); s.Next()) {
    Row r;
    for (const std::string& n : a.names) r.push_back(s.FieldByName(n).AsString());
    a.rows.push_back(r);
  }
  return a;
}

class Assembly : public ::testing::Test {
 protected:
  // The default 301 matches the "<301>=" filter entries. If DealAnswerPack throws, ReadBack is not
  // reached, so a test of partial output calls DealAnswerPack itself.
  FrontAnswer Deal(TUnpack& answer, int frontFuncNo = 301) {
    DealAnswerPack(t, *request, answer, out, map, frontFuncNo);
    return ReadBack(out);
  }

  MappingTables t;
  // The flagged filter test depends on stock_code being B.
  Pack request{{"stock_code", "other"}, {{"B", "x"}}};
  TPack out{true};
  // code copies FID_ALPHA, n takes the answer column of the same name or "0" when that is empty,
  // and const has no kind and so yields "k".
  TFieldMapList map{Rec("code", "1", "FID_ALPHA"), Rec("n", "4", "", "0"),
                    Rec("const", "", "", "k")};
};

// The names come from the map and do not need a row. No row is dropped, so the header keeps its
// blank padding.
TEST_F(Assembly, ZeroCounterRowsGiveNamesAndAZeroRowHeader) {
  t.lstFilterRec.Add("<301>=FID_ALPHA|=|A|");
  Pack answer({"FID_ALPHA", "n"}, {});
  const FrontAnswer a = Deal(*answer);
  EXPECT_EQ(a.header, "    3|         0|");
  EXPECT_EQ(a.names, (std::vector<std::string>{"code", "n", "const"}));
  EXPECT_TRUE(a.rows.empty());
}

// The Eof check at the end shows that the answer's cursor has gone past both rows.
TEST_F(Assembly, WithoutFilterEveryRowIsWrittenUnderTheFirstHeader) {
  Pack answer({"FID_ALPHA", "n"}, {{"A", "1"}, {"B", ""}});
  const FrontAnswer a = Deal(*answer);
  EXPECT_EQ(a.header, "    3|         2|");
  EXPECT_EQ(a.rows, (std::vector<Row>{{"A", "1", "k"}, {"B", "0", "k"}}));
  EXPECT_TRUE(answer->Section(0).Eof());
}

// Two of five rows go, which leaves 3. The rewritten header is padded with zeros where the first
// one has blanks.
TEST_F(Assembly, DroppedRowsAreNotCountedAndTheHeaderIsRewritten) {
  t.lstFilterRec.Add("<301>=FID_ALPHA|POS|A,B|");
  Pack answer({"FID_ALPHA", "n"}, {{"A", "1"}, {"C", "2"}, {"B", "3"}, {"D", "4"}, {"E", "5"}});
  LogCapture log;
  const FrontAnswer a = Deal(*answer);
  EXPECT_EQ(a.header, "00003|0000000003|");
  EXPECT_EQ(a.rows, (std::vector<Row>{{"C", "2", "k"}, {"D", "4", "k"}, {"E", "5", "k"}}));
  EXPECT_EQ(log.Count("过滤：Values：A,B,FieldValue:A,FilterValue:A,B,Condition:POS"), 1);
  EXPECT_EQ(log.Count("过滤：Values：A,B,FieldValue:B,FilterValue:A,B,Condition:POS"), 1);
}

TEST_F(Assembly, FilterEntriesOfOtherFunctionsOrWithBlankValueDropNothing) {
  // The row's FID_ALPHA is A, so this entry would drop it if the function number were ignored.
  t.lstFilterRec.Add("<302>=FID_ALPHA|=|A|");
  t.lstFilterRec.Add("<301>=FID_ALPHA|=| |");
  Pack answer({"FID_ALPHA", "n"}, {{"A", "1"}});
  EXPECT_EQ(Deal(*answer).rows.size(), 1u);
}

TEST_F(Assembly, FilterValueJoinsSeveralColumns) {
  // ",A,B," occurs in ",A,B,": purely textual.
  t.lstFilterRec.Add("<301>=FID_ALPHA,n|POS|A,B|");
  // The joined values are "A,B", which the list contains, and "A,C", which it does not.
  Pack answer({"FID_ALPHA", "n"}, {{"A", "B"}, {"A", "C"}});
  const FrontAnswer a = Deal(*answer);
  EXPECT_EQ(a.rows, (std::vector<Row>{{"A", "C", "k"}}));
}

TEST_F(Assembly, FilterComparesWithRequestFieldsWhenFlagged) {
  // The request's stock_code is B, so NOT drops the rows whose value is anything else.
  t.lstFilterRec.Add("<301>=FID_ALPHA|NOT|stock_code|1");
  Pack answer({"FID_ALPHA", "n"}, {{"A", "1"}, {"B", "2"}, {"C", "3"}});
  EXPECT_EQ(Deal(*answer).rows, (std::vector<Row>{{"B", "2", "k"}}));
}

// The filter column is read before the comparison whose errors are caught, so this error leaves
// DealAnswerPack.
TEST_F(Assembly, AbsentFilterColumnFailsTheAnswer) {
  t.lstFilterRec.Add("<301>=nope|=|A|");
  Pack answer({"FID_ALPHA", "n"}, {{"A", "1"}});
  try {
    Deal(*answer);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "找不到列 nope");
  }
}

// A plain conversion's column is looked up once for all rows: each row still reads its own
// value, an absent or differently cased column gives the default, as an empty value does.
TEST_F(Assembly, PlainColumnsReadEveryRowsOwnValue) {
  map = {Rec("a", "1", "c7", "da"), Rec("b", "1", "C7", "db"), Rec("c", "1", "none", "dc"),
         Rec("e", "1", "c3", "de")};
  // c7 and c3 are empty in different rows, so a default used in one row must not carry over to the
  // next.
  Pack answer({"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"},
              {{"", "1", "2", "30", "4", "5", "6", "70"},
               {"x", "1", "2", "", "4", "5", "6", "71"},
               {"", "1", "2", "32", "4", "5", "6", ""}});
  EXPECT_EQ(Deal(*answer).rows,
            (std::vector<Row>{
                {"70", "db", "dc", "30"}, {"71", "db", "dc", "de"}, {"da", "db", "dc", "32"}}));
}

// 8 DIV 2 writes 4, then 1e300 does not round into 64 bits and raises. The third row is not
// reached, and the header still announces 3 rows because its correction comes after the loop.
TEST_F(Assembly, FailingColumnRuleStopsWithTheRowsWrittenSoFar) {
  map = {Rec("q", "3", "FID_BETA<DIV>#2", "d")};
  Pack answer({"FID_BETA"}, {{"8"}, {"1e300"}, {"6"}});
  EXPECT_THROW(DealAnswerPack(t, *request, *answer, out, map, 301), Error);
  const std::string bytes(out.Buffer(), static_cast<size_t>(out.Position()));
  // The literal is split because a 4 directly after \x01 would be read as part of the hex escape.
  EXPECT_EQ(bytes, std::string("    1\x01         3\x01q\x01"
                               "4\x01"));
}

TEST(IsRowFiltered, Conditions) {
  Pack request({"stock_code", "bond_code", "empty"}, {{"A", "B", ""}});
  // The leading c in each filter stands for the column list, which IsRowFiltered does not read: it
  // gets the row's value ready joined.
  struct Case {
    std::string row, filter;
    bool dropped;
  } cases[] = {
      {"AB", "c|LIKE|B|", true},
      {"AB", "c|=|B|", false},
      {"B", "c|=|B|", true},
      {"A", "c|POS|A,B|", true},
      {"A,B", "c|POS|A,B|", true},
      {"C", "c|POS|A,B|", false},
      {"AB", "c|POS|A,B|", false},
      {"C", "c|NOT|A,B|", true},
      {"A", "c|NOT|A,B|", false},
      {"A", "c|like|A|", false},  // conditions compare exactly
      {"A", "c|OTHER|A|", false},
      {"", "c|=||", false},
      {"", "c|=|  |", false},
      // Flag 1: fv names request fields.
      {"A", "c|=|stock_code|1", true},
      {"A,B", "c|=|stock_code,bond_code|1", true},
      {"", "c|=|empty|1", false},
      {"x", "c|NOT|nope|1", false},                    // absent field: fv empty, nothing dropped
      {"B", "c|=|stock_code,nope,bond_code|1", true},  // a failed lookup discards earlier values
      {"A", "c|=|stock_code|0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRowFiltered(*request, c.row, c.filter), c.dropped) << c.row << " / " << c.filter;
  }
}

TEST(IsRowFiltered, LogsTheDroppedRow) {
  Pack request({"stock_code"}, {{"A"}});
  LogCapture log;
  EXPECT_TRUE(IsRowFiltered(*request, "A", "c|NOT|B,C|"));
  // A kept row must leave no line, so the captured texts hold the first call's line alone.
  EXPECT_FALSE(IsRowFiltered(*request, "B", "c|NOT|B,C|"));
  EXPECT_EQ(
      log.Texts(),
      (std::vector<std::string>{"过滤：Values：B,C,FieldValue:A,FilterValue:B,C,Condition:NOT"}));
}

// The worked example's answer side: 301 -> 700001, FID_BETA scaled by 100, rows whose
// FID_BETA is 0 dropped.
TEST(WorkedExample, FrontAnswerColumnsAndFilter) {
  MappingTables t;
  MappingCaches c;
  // LoadMappingFile takes the path from the tables, so it is set first.
  t.fileName = std::string(ZELK_MAPPING_TESTDATA) + "worked_example.KWFront";
  LoadMappingFile(t, c);
  const TFieldMapList* map = GetFieldList(t, c, 301, "700001", true);
  ASSERT_NE(map, nullptr);

  Pack request({"fund_account", "entrust_amount"}, {{"10001", "300"}});
  // The middle row's 0 stays 0 after scaling and is dropped, leaving 2 rows with 3 * 100 = 300 and
  // 12 * 100 = 1200.
  Pack answer({"FID_ALPHA", "FID_BETA"}, {{"浦发银行", "3"}, {"ZERO", "0"}, {"万科A", "12"}});
  TPack out(true);
  DealAnswerPack(t, *request, *answer, out, *map, 301);

  const FrontAnswer a = ReadBack(out);
  EXPECT_EQ(a.header, "00003|0000000002|");
  EXPECT_EQ(a.names, (std::vector<std::string>{"error_no", "stock_name", "amount"}));
  EXPECT_EQ(a.rows, (std::vector<Row>{{"0", "浦发银行", "300"}, {"0", "万科A", "1200"}}));

  // error_no comes from the front request when it has that field.
  Pack withErrorNo({"error_no"}, {{"-5"}});
  Pack again({"FID_ALPHA", "FID_BETA"}, {{"X", "1"}});
  // out is used a second time, and reading it back must show the new answer alone.
  DealAnswerPack(t, *withErrorNo, *again, out, *map, 301);
  EXPECT_EQ(ReadBack(out).rows, (std::vector<Row>{{"-5", "X", "100"}}));
}

}  // namespace
}  // namespace zelk
