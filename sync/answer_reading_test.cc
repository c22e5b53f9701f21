/*
 * Checks how counter cells turn into answer values, using a gateway whose three function pointers
 * read one static map of cells. SetUp refills that map before a test runs, so no test sees what
 * another left behind. Two tests follow a value all the way from the field list into a pack and
 * back out through the reader. The third calls GetAnsField alone, since the row path puts a
 * default where the error text would be.
 */
#include "sync/answer_reading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "pack/unpack.h"

namespace zelk {
namespace {

// A counter answer held in memory: value text by (field, row), read like the gateway does.
std::map<std::pair<int, int>, std::string>& Cells() {
  static std::map<std::pair<int, int>, std::string> cells;
  return cells;
}

// A cell that is not in the map reads as empty text, which atoi and atof in the functions below
// turn into 0.
std::string Cell(int field, int row) {
  auto it = Cells().find({field, row});
  return it == Cells().end() ? "" : it->second;
}

char* GetItem(FixApi::Handle, int field, char* buf, int size, int row) {
  // Room is kept for the closing zero: a size of 4 lets "12.5" through as "12.".
  std::string v = Cell(field, row).substr(0, static_cast<size_t>(size - 1));
  std::memcpy(buf, v.c_str(), v.size() + 1);
  return buf;
}
int32_t GetLong(FixApi::Handle, int field, int row) { return std::atoi(Cell(field, row).c_str()); }
double GetDouble(FixApi::Handle, int field, int row) { return std::atof(Cell(field, row).c_str()); }

FixApi Gateway() {
  FixApi api;
  api.Fix_GetItem = &GetItem;
  api.Fix_GetLong = &GetLong;
  api.Fix_GetDouble = &GetDouble;
  return api;
}

struct Rows {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> values;
};

// The pack is read back from its own buffer, so what the tests compare has passed through the
// pack's text form and not just the reading functions.
Rows Read(const TAnswerFieldList& list, int rows) {
  TPack pack(true);
  PackedDealPack(Gateway(), list, 7, 301, "700001", rows, pack);
  TUnpack u(true);
  u.Open(pack.Buffer(), pack.Position());
  TUnpackSection& s = u.Section(0);
  Rows r;
  for (int c = 0; c < s.Cols(); ++c) r.names.push_back(s.Name(c).AsString());
  s.First();
  for (int row = 0; row < s.Rows(); ++row, s.Next()) {
    r.values.emplace_back();
    // Values are looked up by name, so the lists given to Read need distinct names.
    for (const std::string& n : r.names) r.values.back().push_back(s.FindField(n).AsString());
  }
  return r;
}

class AnswerReading : public ::testing::Test {
 protected:
  void SetUp() override {
    Cells() = {{{1, 0}, "-3"},
               {{2, 0}, "12.5"},
               {{3, 0}, "  padded  "},
               {{1, 1}, "4"},
               {{2, 1}, "0.25"},
               {{3, 1}, "second"},
               {{1, 2}, "5"},
               {{2, 2}, "1e20"},
               {{3, 2}, "third"},
               {{1, 3}, "6"},
               {{2, 3}, "100000000000000.5"},
               {{3, 3}, "fourth"}};
  }
};

TEST_F(AnswerReading, ValuesFollowTheKindAndTheCountersRowOrder) {
  // An empty kind text reads as text.
  Rows r = Read({{"A", "1", "1"}, {"B", "2", "2"}, {"C", "3", "3"}, {"D", "", "3"}}, 4);
  EXPECT_EQ(r.names, (std::vector<std::string>{"A", "B", "C", "D"}));
  ASSERT_EQ(r.values.size(), 4u);
  EXPECT_EQ(r.values[0], (std::vector<std::string>{"-3", "12.5", "  padded  ", "  padded  "}));
  EXPECT_EQ(r.values[1], (std::vector<std::string>{"4", "0.25", "second", "second"}));
  EXPECT_EQ(r.values[2], (std::vector<std::string>{"5", "1E20", "third", "third"}));
  // A double exactly halfway at its 15th digit rounds away from zero.
  EXPECT_EQ(r.values[3], (std::vector<std::string>{"6", "100000000000001", "fourth", "fourth"}));
}

TEST_F(AnswerReading, FieldsThatCannotBeReadTakeTheirKindsDefaultInEveryRow) {
  struct Case {
    const char* what;
    TAnswerFieldRec rec;
    const char* expected;
  };
  // A record is name, kind, field code. {"X", "7", "1"} therefore has a readable code and fails
  // for its kind alone; kinds 1 and 2 fall back to "0", the others to empty text.
  const Case cases[] = {
      {"empty code, integer", {"X", "1", ""}, "0"},
      {"blank code, float", {"X", "2", "  "}, "0"},
      {"empty code, text", {"X", "3", ""}, ""},
      {"code not a number, integer", {"X", "1", "abc"}, "0"},
      {"code not a number, text", {"X", "3", "abc"}, ""},
      {"unknown kind", {"X", "7", "1"}, ""},
  };
  for (const Case& c : cases) {
    Rows r = Read({{"A", "3", "3"}, c.rec}, 2);  // beside a column that reads
    ASSERT_EQ(r.values.size(), 2u) << c.what;
    for (const auto& row : r.values) EXPECT_EQ(row[1], c.expected) << c.what;
    EXPECT_EQ(r.values[1][0], "second") << c.what;
  }
}

TEST_F(AnswerReading, UnreadableFieldsRaiseTheirReason) {
  struct Case {
    std::string code;
    int kind;
    std::string message;
  };
  // Field 1 of row 0 holds "-3", so the last case can fail for nothing but its kind, while the
  // first two fail on the code.
  const Case cases[] = {
      {" ", 1, "前置机配置错误，字段:X,取不到相应的FIX字段值"},
      {"12a", 3, "FieldName:X(12a)'12a' is not a valid integer value"},
      {"1", 7, "FieldName:X(1)返回不支持的设置类型!字段名[X]iType:7"},
  };
  for (const Case& c : cases) {
    try {
      GetAnsField(Gateway(), c.code, 7, 0, "X", c.kind);
      ADD_FAILURE() << "nothing raised for " << c.code;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace zelk
