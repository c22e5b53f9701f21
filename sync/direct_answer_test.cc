/*
 * Holds the direct answer against the one made through the intermediate pack, byte for byte. Each
 * case runs with the filter looked up in the tables and with it kept by the map, since DirectPlan
 * finds it by a different branch in each. Where the direct way must refuse, the test asks instead
 * that the pack stays empty.
 */
#include "sync/direct_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapping/answer_assembly.h"
#include "mapping/answer_test_support.h"

namespace zelk {
namespace {

using testing_support::Pack;
using testing_support::Rec;
using testing_support::Row;

// Position() gives the length, so bytes of 0x00 or 0x01 inside the pack are compared too and do
// not end the text.
std::string Bytes(const TPack& p) {
  return std::string(p.Buffer(), static_cast<size_t>(p.Position()));
}

struct Case {
  const char* what;
  std::vector<std::string> names;  // of the counter's answer field list
  std::vector<Row> rows;
  TFieldMapList map;
  const char* filter;  // of front function 301, "" for none
  bool direct;
};

// The rows straight into the front answer, and through the intermediate pack as before: where
// the direct way is taken, the two answers are the same bytes; where it is not, it writes nothing.
TEST(WriteAnswerDirect, WritesWhatTheIntermediatePackGivesOrNothing) {
  const std::string soh(1, '\x01'), nul(1, '\0');
  // In the first case the second row has an empty FID_A, so "a" becomes "dflt" there and "a1" in
  // the first row; "code" is "600000" in both, and "missing" falls back to "0".
  const std::vector<Case> cases = {
      {"columns in another order, defaults, request fields and constants",
       {"FID_A", "FID_B"},
       {{"a1", "b1"}, {"", "b2"}},
       {Rec("b", "1", "FID_B"), Rec("a", "1", "FID_A", "dflt"), Rec("code", "2", "stock_code"),
        Rec("missing", "2", "no_such_field", "0"), Rec("k", "", "", "konst")},
       "",
       true},
      {"a column the list lacks gives the default",
       {"FID_A"},
       {{"x"}},
       {Rec("a", "1", "FID_A"), Rec("gone", "1", "FID_GONE", "d")},
       "",
       true},
      {"of two columns of one name the first is read",
       {"FID_A", "FID_A"},
       {{"first", "second"}},
       {Rec("a", "1", "FID_A")},
       "",
       true},
      {"no rows", {"FID_A"}, {}, {Rec("a", "1", "FID_A")}, "", true},
      {"a row filter", {"FID_A"}, {{"A"}}, {Rec("a", "1", "FID_A")}, "<301>=FID_A|=|A|", false},
      {"a filter of another function",
       {"FID_A"},
       {{"A"}},
       {Rec("a", "1", "FID_A")},
       "<302>=FID_A|=|A|",
       true},
      {"a dictionary conversion",
       {"FID_A"},
       {{"1"}},
       {Rec("a", "1", "FID_A", "", "dict")},
       "",
       false},
      {"a rule of another kind", {"FID_A"}, {{"A"}}, {Rec("a", "<TRIM>", "FID_A")}, "", false},
      {"a value holding 0x01",
       {"FID_A", "FID_B"},
       {{"x" + soh + "y", "b"}},
       {Rec("b", "1", "FID_B")},
       "",
       false},
      {"a value holding 0x00", {"FID_A"}, {{"x" + nul + "y"}}, {Rec("a", "1", "FID_A")}, "", false},
      {"a name holding 0x01", {"FID" + soh + "A"}, {{"x"}}, {Rec("a", "1", "FID_A")}, "", false},
      {"no columns", {}, {{}}, {Rec("k", "", "", "konst")}, "", false},
  };
  Pack request{{"stock_code", "other"}, {{"600000", "x"}}};
  (*request).Section(0).CaseSensitive = false;
  for (const Case& c : cases) {
    for (const bool kept : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (kept ? ", filter kept by the map" : ""));
      MappingTables t;
      if (*c.filter) t.lstFilterRec.Add(c.filter);
      // The longer constructor gives the map its filter for function 301, so FilterOf has
      // something to return; the shorter one leaves the search to the tables.
      const FieldMap map = kept ? FieldMap(c.map, true, &t, 301) : FieldMap(c.map, true);
      TAnswerFieldList list;
      // Only the name matters here: the values are added by hand, so the kind and code are never
      // used to read a gateway.
      for (const std::string& n : c.names) list.push_back({n, "3", "1"});
      AnswerRows rows;
      rows.Start(list, static_cast<int32_t>(c.rows.size()));
      for (const Row& r : c.rows)
        for (const std::string& v : r) rows.Add(v);

      TPack direct(true);
      DirectPlan plan;
      ASSERT_EQ(WriteAnswerDirect(t, *request, rows, direct, map, 301, plan), c.direct);
      // Worked out once: the same answer again.
      TPack again(true);
      // Passing the same plan again takes the early return in DirectPlan::For, so a remembered
      // plan, or a remembered refusal, has to behave like a fresh one.
      ASSERT_EQ(WriteAnswerDirect(t, *request, rows, again, map, 301, plan), c.direct);
      EXPECT_EQ(Bytes(again), Bytes(direct));
      if (!c.direct) {
        EXPECT_EQ(direct.Position(), 0);
        continue;
      }
      TPack intermediate(true);
      rows.WritePack(intermediate);
      TUnpack reader(true);
      reader.Open(intermediate.Buffer(), intermediate.Position());
      TPack through(true);
      // This is the reference answer: the same rows packed, reopened by a reader and put through
      // the general rules.
      DealAnswerPack(t, *request, reader, through, map, 301);
      EXPECT_EQ(Bytes(direct), Bytes(through));
    }
  }
}

}  // namespace
}  // namespace zelk
