#include "sync/call_memo.h"

#include <gtest/gtest.h>

#include <string>

#include "mapping/mapping_file.h"
#include "testing/files.h"
#include "testing/request_pack.h"

namespace zelk {
namespace {

const char kMapping[] =
    "[FunctionNo]\n301=700001\n302=<SP>exchange_type^1\n302,1=700002\n302,2=700003\n"
    "[AsynFunc]\n301=1\n";

// A mapping file in a folder of its own and the tables read from it at start-up.
struct Front {
  testkit::ScratchFolder folder{"call_memo"};
  MappingTables t;
  MappingCaches c;

  explicit Front(const std::string& text) {
    Write(text);
    t.exeFolder = folder.Path();
    t.fileName = folder.Path() + "i_zelk_asyn.KWFront";
    LoadMappingFile(t, c);
  }
  void Write(const std::string& text) { folder.Write("i_zelk_asyn.KWFront", text); }
};

// What a work object remembers must answer as the caches do: a field map that was missing is
// asked for again, so a section added later is seen.
TEST(CallMemo, AsksAgainForAFieldMapThatWasMissing) {
  Front f(kMapping);
  CallMemo memo;
  EXPECT_EQ(memo.FieldMapOf(f.t, f.c, 301, "700001", false), nullptr);
  f.Write(std::string(kMapping) + "[RequestFields_301_700001]\nFID_A|1|3=fund_account||||\n");
  const FieldMap* map = memo.FieldMapOf(f.t, f.c, 301, "700001", false);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map, GetFieldMap(f.t, f.c, 301, "700001", false));
  EXPECT_EQ(memo.FieldMapOf(f.t, f.c, 301, "700001", false), map);
  EXPECT_EQ(memo.FieldMapOf(f.t, f.c, 301, "700001", true), nullptr);  // the other side
}

// A route that reads the request is worked out for every request; a plain one is not.
TEST(CallMemo, RoutesBySelectorForEveryRequest) {
  Front f(kMapping);
  CallMemo memo;
  const struct {
    int func;
    const char* exchange;
    const char* counter;
  } cases[] = {{302, "1", "700002"},
               {302, "2", "700003"},
               {301, "2", "700001"},
               {302, "1", "700002"},
               {301, "1", "700001"}};
  for (const auto& k : cases) {
    testkit::OneRowRequest request({{"exchange_type", k.exchange}});
    EXPECT_EQ(memo.FuncID(f.t, *request, k.func), k.counter) << k.func << " " << k.exchange;
  }
  EXPECT_TRUE(memo.Served(f.t, 301));
  EXPECT_FALSE(memo.Served(f.t, 302));
}

}  // namespace
}  // namespace zelk
