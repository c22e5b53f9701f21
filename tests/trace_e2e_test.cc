// The translation trace end to end: the trace build of the library loaded like a host, its
// sink set, requests of a small front machine sent through UniEntry; each case names the
// lines its request must trace, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/front_machine.h"

namespace zelk::testkit {
namespace {

std::string Fixture(const std::string& name) {
  return ReadFileBytes(std::string(ZELK_TEST_FIXTURES) + name);
}

// The context is the vector given to SetTraceSink, which has to live as long as the sink is set.
// The line is copied by its length, so it need not end with a zero. There is no lock: the tests
// send one request at a time.
void Collect(void* context, const char* line, int32_t length) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(line, static_cast<size_t>(length));
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Whether want appears in got in order (other lines may come between).
bool InOrder(const std::vector<std::string>& got, const std::vector<std::string>& want,
             std::string& missing) {
  // The position only moves forward, so one pass is enough and order counts: with A, B, C traced,
  // asking for B and then A reports A as missing.
  size_t at = 0;
  for (const std::string& w : want) {
    while (at < got.size() && got[at] != w) ++at;
    if (at == got.size()) {
      missing = w;
      return false;
    }
    // Steps past the match, so a line that is wanted twice must have been traced twice.
    ++at;
  }
  return true;
}

// The lines are compared whole, with their indentation, so a change to the trace's wording or
// layout has to be repeated here. Lines not listed are allowed between them.
struct Case {
  const char* name;
  int func;
  Fields fields;
  std::vector<std::string> lines;
};

// In this order: the first request of the account logs it in.
const Case kCases[] = {
    {"plain route, login, request fields, dictionaries both ways, answer columns, filter drop",
     301,
     {{"fund_account", "100001"},
      {"password", "tr4ce-secret"},
      {"exchange_type", "1"},
      {"entrust_bs", "1"},
      {"entrust_amount", "5"}},
     {"route 301=700001",
      "login 100001: 610301 FID_KHH(605) \"100001\", FID_JYMM(598) ***",
      "login 100001: customer number \"900001\", token ***",
      "request 700001 [RequestFields_301_700001]",
      "  FID_JYMM|598|4=password|||| -> ***",
      "  FID_ECHO|9110|3=password|||| -> ***",  // a text field read from the password
      "  FID_PIN|9111|4=pin|***||| -> ***",     // its default may be a password too
      "  FID_KHH|605|3=<KHH>|||| -> \"900001\"",
      "      Dict2GT exchange_type \"1\" -> \"SH\" by exchange_type,1",
      "  FID_JYS|623|3=exchange_type|1|exchange_type|| -> \"SH\"",
      "      Dict2GT entrust_bs \"1\" -> \"B\" by entrust_bs,1",
      "  FID_WTLB|683|3=entrust_bs||entrust_bs|| -> \"B\"",
      "  FID_SL|9102|1=entrust_amount|0||| -> \"5\"",
      "  token ***",
      "counter 700001: 3 rows",
      "answer [AnswerFields_301_700001]",
      "  3 counter rows, FilterRec <301>=FID_SL|=|0|",
      "  row 1",
      "    stock_code=1|FID_ZQDM||| -> \"600801\"",
      "      Dict2KW exchange_type \"SH\" -> \"1\" by exchange_type,SH",
      "    exchange_type=1|FID_JYS||exchange_type| -> \"1\"",
      "    amount=3|FID_SL*#100|0|| -> \"500\"",
      "  row 2 dropped by FilterRec <301>=FID_SL|=|0|: FID_SL = \"0\"",
      "  row 3",
      "    stock_code=1|FID_ZQDM||| -> \"600803\"",
      "      Dict2KW exchange_type \"BJ\" -> \"?\" by exchange_type,default",
      "    exchange_type=1|FID_JYS||exchange_type| -> \"?\"",
      "  2 of 3 rows written"}},
    {"selector item from the request and from its default",
     302,
     {{"fund_account", "100001"}, {"password", "tr4ce-secret"}, {"exchange_type", " 2 "}},
     {"route 302=<SP>exchange_type^1|entrust_bs^1", "  selector item exchange_type = \"2\"",
      "  selector item entrust_bs empty: default \"1\"", "  key 302,2,1=700002",
      "login 100001: token of an earlier login ***", "request 700002 [RequestFields_302_700002]",
      "  FID_ROUTE|9101|3=|B||| -> \"B\""}},
    {"selector key without an entry falls back",
     302,
     {{"fund_account", "100001"}, {"password", "tr4ce-secret"}, {"exchange_type", "3"}},
     {"route 302=<SP>exchange_type^1|entrust_bs^1", "  key 302,3,1: no entry",
      "  fallback 302,<ELSE>=700003", "request 700003 [RequestFields_302_700003]"}},
    {"a value no dictionary entry translates fails its field",
     301,
     {{"fund_account", "100001"},
      {"password", "tr4ce-secret"},
      {"exchange_type", "2"},
      {"entrust_bs", "7"}},
     {"      Dict2GT exchange_type \"2\" -> \"SZ\" by exchange_type,2",
      "      Dict2GT entrust_bs \"7\": no translation",
      "  FID_WTLB|683|3=entrust_bs||entrust_bs|| failed: 未经转化的数据字典:entrust_bs,7"}},
};

// The library is loaded once for each test, with one connection, so the tokens that a test's
// requests leave behind serve its later requests but not another test.
class TraceE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    m.SetMapping(Fixture("trace.KWFront"));
    m.SetSettings("");
    m.SetScenario(Fixture("trace.scenario"));
    m.ClearLogs();
    ASSERT_TRUE(m.Load());
    conn = m.AddConnect();
    ASSERT_GE(conn, 0);
  }
  void TearDown() override {
    // By now the vectors of the test body are gone, so the sink is removed before the unload; a
    // line traced after that point would be written to freed memory.
    m.SetTraceSink(nullptr, nullptr);
    m.Unload();
  }

  FrontMachine m;
  int conn = -1;
};

TEST_F(TraceE2E, TracesEachRequestsTranslationWithoutItsSecrets) {
  std::vector<std::string> all;
  // All cases use the same connection. The second relies on it: it expects the token that the
  // first one's login left.
  for (const Case& c : kCases) {
    std::vector<std::string> lines;
    // Set anew for each case, because the vector lives for one turn of the loop only.
    m.SetTraceSink(&Collect, &lines);
    // The result is not looked at: the last case is meant to fail in one of its fields, and what
    // counts is the trace up to there.
    m.UniEntry(c.func, conn, c.fields);
    std::string missing;
    EXPECT_TRUE(InOrder(lines, c.lines, missing))
        << c.name << ": no line \"" << missing << "\" in its place in\n"
        << Joined(lines);
    // Keeps the lines that no case names as well, so that the search for secrets covers the whole
    // trace and not just the expected part.
    all.insert(all.end(), lines.begin(), lines.end());
  }
  const std::string text = Joined(all);
  WriteFileBytes(m.Folder() + "trace_e2e.trace", text);  // for the suite's scan for secrets
  EXPECT_EQ(text.find("tr4ce-secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("tr4ce-default"), std::string::npos) << text;
  EXPECT_EQ(text.find("TK-"), std::string::npos) << text;  // the stand-in's tokens
}

TEST_F(TraceE2E, TracesNothingOnceTheSinkIsCleared) {
  std::vector<std::string> lines;
  // The sink is set first and then cleared, so the test shows that clearing works and not merely
  // that nothing is traced by default. The request is one that traces many lines in the test
  // above, and it must still succeed without a sink.
  m.SetTraceSink(&Collect, &lines);
  m.SetTraceSink(nullptr, nullptr);
  Answer a = m.UniEntry(kCases[0].func, conn, kCases[0].fields);
  EXPECT_EQ(a.result, 0);
  EXPECT_TRUE(lines.empty()) << Joined(lines);
}

}  // namespace
}  // namespace zelk::testkit
