#include "sync/request_building.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/inter_public.h"
#include "testing/log_capture.h"
#include "testing/request_pack.h"

namespace zelk {
namespace {

using Request = testkit::OneRowRequest;

// What the counter was asked to set, in order.
std::vector<std::string> g_calls;

// The letter between code and value tells the setters apart: "9105 s 500" and "9105 l 500" compare
// unequal though the value reads the same.
int SetString(FixApi::Handle, int code, const char* v) {
  g_calls.push_back(std::to_string(code) + " s " + v);
  return 1;
}
int SetLong(FixApi::Handle, int code, int32_t v) {
  g_calls.push_back(std::to_string(code) + " l " + std::to_string(v));
  return 1;
}
int SetDouble(FixApi::Handle, int code, double v) {
  char text[32];
  // Seventeen significant digits give different doubles different texts, so equal entries mean
  // equal values; 10.25 still prints as "10.25".
  std::snprintf(text, sizeof text, "%.17g", v);
  g_calls.push_back(std::to_string(code) + " d " + text);
  return 1;
}
// Shifts each byte up by one in place and keeps the length: "123456" becomes "234567", so an
// encoded password cannot be mistaken for the plain one in g_calls.
int Encode(char* v) {
  for (char* p = v; *p; ++p) *p = static_cast<char>(*p + 1);
  return 1;
}

TFieldMapRec Field(const std::string& name, int code, const std::string& type,
                   const std::string& rule, const std::string& def = "",
                   const std::string& dic = "", const std::string& notNull = "") {
  TFieldMapRec r = MakeFieldMapRec(name, rule, def, dic, notNull);
  r.iFieldCode = code;
  StrToCharBuf(r.sType, sizeof r.sType - 1, type);
  return r;
}

struct Outcome {
  std::vector<std::string> calls;
  std::string error;
  std::vector<std::string> log;
};

// Calls recorded before a failure are kept beside the error text, so two failing runs must also
// agree on how far they got.
Outcome Build(Gateway& g, const MappingTables& t, const FieldMap& map, const std::string& value,
              RequestTexts* texts) {
  Request request({{"v", value}, {"w", "W"}, {"fund_account", "100001"}});
  g_calls.clear();
  Outcome o;
  testkit::LogCapture log;
  try {
    SetReqFields(g, t, 301, "700001", 1, &map, *request, 0, "", texts);
  } catch (const std::exception& e) {
    o.error = e.what();
  }
  o.calls = g_calls;
  o.log = log.Texts();
  return o;
}

// A request's own text is sent as it stands where its rule asks for nothing more; elsewhere
// the rule runs. Both ways must set the same fields, log the same line and fail alike: the
// rule's way is what a caller without kept texts always takes.
TEST(SetReqFields, SendsTheRequestsTextOrTheRulesValueAlike) {
  struct Case {
    const char* what;
    std::string value;  // of request field "v"
    TFieldMapRec field;
  };
  const std::vector<Case> cases = {
      {"a text", "600000", Field("FID_A", 9103, "3", "v")},
      {"blanks before", "  600000", Field("FID_A", 9103, "3", "v")},
      {"blanks after", "600000  ", Field("FID_A", 9103, "3", "v")},
      {"empty, its default", "", Field("FID_A", 9103, "3", "v", "D")},
      {"absent, its default", "", Field("FID_A", 9103, "3", "absent", "D")},
      {"a whole number", "500", Field("FID_N", 9105, "1", "v")},
      {"not a whole number", "5x", Field("FID_N", 9105, "1", "v")},
      {"a number", "10.25", Field("FID_P", 9106, "2", "v")},
      {"not a number", "1.2.3", Field("FID_P", 9106, "2", "v")},
      {"a password", "123456", Field("FID_JYMM", 598, "4", "v")},
      {"a password that is no number", "12x", Field("FID_JYMM", 598, "1", "v")},
      {"through a dictionary", "1", Field("FID_JYS", 9101, "3", "v", "", "exchange_type")},
      {"required and empty", "", Field("FID_A", 9103, "3", "v", "", "", "1")},
      {"two names", "x", Field("FID_A", 9103, "3", "v,w")},
      {"a transaction number left empty", " ", Field("FID_WTH", 9130, "1", "v")},
  };
  MappingTables t;
  // The key joins dictionary name and request value with a comma, so "1" in the dictionary case
  // translates to "SH".
  auto sh = std::make_unique<std::string>("SH");
  t.lstDict2GT.Add("exchange_type,1", sh);
  Gateway g;
  g.api.Fix_SetString = &SetString;
  g.api.Fix_SetLong = &SetLong;
  g.api.Fix_SetDouble = &SetDouble;
  g.api.Fix_Encode = &Encode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // FID_B comes first and is plain, so even a case whose second field fails has one call on
    // record.
    const FieldMap map({Field("FID_B", 9109, "3", "w"), c.field}, false);
    // The buffers remember a field map by its address, and the next case's map may sit at the same
    // one; fresh buffers for each case keep old columns from being taken for its own.
    RequestTexts texts;
    // A caller that brings buffers must bring the tag too, here "[301]_700001".
    FuncTagInto(301, "700001", texts.tag);
    const Outcome kept = Build(g, t, map, c.value, &texts);
    const Outcome again = Build(g, t, map, c.value, &texts);  // with the columns kept
    const Outcome ruled = Build(g, t, map, c.value, nullptr);
    EXPECT_EQ(kept.calls, ruled.calls);
    EXPECT_EQ(kept.error, ruled.error);
    EXPECT_EQ(kept.log, ruled.log);
    EXPECT_EQ(again.calls, ruled.calls);
    EXPECT_EQ(again.log, ruled.log);
    // Guards against three runs that agree only because nothing was set.
    EXPECT_FALSE(ruled.calls.empty());
  }
}

}  // namespace
}  // namespace zelk
