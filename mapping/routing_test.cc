/*
 * Checks which counter function id a function number and a request lead to. Route builds the
 * request, calls GetFuncID and returns the id or the error text, which ExpectAll compares case by
 * case. The tables come from fixture files or from mapping text written inside a test, where the
 * entries a case relies on can be read beside it. The last two tests call GetFuncID without these
 * helpers, on a request with no rows and on empty tables.
 */
#include "mapping/routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapping/test_request.h"

namespace zelk {
namespace {

using test_request::ErrorOf;
using test_request::Fields;
using test_request::LoadFixture;
using test_request::MappingText;
using test_request::Request;

struct Case {
  int funcNo;
  Fields request;
  std::string expected;  // the counter function id, or the error text
};

std::string Route(const MappingTables& t, int funcNo, const Fields& fields) {
  Request request(fields);
  std::string id;
  const std::string error = ErrorOf([&] { id = GetFuncID(t, *request, funcNo); });
  return error == "(no error)" ? id : error;
}

// Many cases share a function number, so the failure message also lists the request's fields.
void ExpectAll(const MappingTables& t, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string fields;
    for (const auto& f : c.request) fields += f.first + "=" + f.second + ";";
    EXPECT_EQ(Route(t, c.funcNo, c.request), c.expected) << c.funcNo << " " << fields;
  }
}

const char kUnsupported[] = "前置接口不支持该功能号! 功能号=";

TEST(GetFuncID, RoutesTheWorkedExample) {
  auto t = LoadFixture("worked_example.KWFront");
  ExpectAll(*t, {
                    {301, {}, "700001"},
                    {301, {{"exchange_type", "2"}, {"entrust_bs", "1"}}, "700001"},
                    {302, {{"exchange_type", "1"}, {"entrust_bs", "1"}}, "700002"},
                    {302, {{"exchange_type", "2"}, {"entrust_bs", "1"}}, "700003"},
                    {302, {{"exchange_type", " 2 "}, {"entrust_bs", "  "}}, "700003"},
                    {302, {{"exchange_type", "2"}}, "700003"},  // absent entrust_bs: its default
                    {302, {}, "700002"},                        // 302,1,1
                    {302, {{"exchange_type", "3"}, {"entrust_bs", "1"}}, "700002"},  // <ELSE>
                    {302, {{"exchange_type", "2"}, {"entrust_bs", "2"}}, "700002"},
                    {999, {{"exchange_type", "1"}}, std::string(kUnsupported) + "999"},
                });
}

// 302 with exchange_type 3 builds 302,3,1, which has no entry, and 302 has no <ELSE>. The error
// names the front number only, not the key that was tried.
TEST(GetFuncID, FailsWhenNeitherCombinationNorFallbackExists) {
  MappingText text(
      "[FunctionNo]\n302=<SP>exchange_type^1|entrust_bs^1\n302,2,1=700003\n"
      "306=<SP>market^1\n306,<else>=700013\n");
  auto t = text.Load();
  ExpectAll(*t, {
                    {302, {{"exchange_type", "2"}}, "700003"},
                    {302, {{"exchange_type", "3"}}, std::string(kUnsupported) + "302"},
                    // Keys are case-sensitive: <else> is no fallback.
                    {306, {{"market", "9"}}, std::string(kUnsupported) + "306"},
                    {-5, {}, std::string(kUnsupported) + "-5"},
                });
}

// The key is one plain text, so a value containing a comma fills two parts: "1,1" and 1 build
// 302,1,1,1. An empty default leaves an empty part, as in 302,,1. In the last case market is
// absent and its default is empty, so the key "304,600000," finds nothing and <ELSE> applies.
TEST(GetFuncID, BuildsTheCombinationKeyAsWritten) {
  MappingText text(
      "[FunctionNo]\n"
      "302=<SP>exchange_type^|entrust_bs^1\n302,,1=700020\n302,1,1,1=700030\n302,A,1=700040 |x\n"
      "304=<SP>stock_code^0|<SP>market^\n304,600000,SH=700050\n304,<ELSE>=700011\n");
  auto t = text.Load();
  ExpectAll(*t,
            {
                {302, {{"entrust_bs", "1"}}, "700020"},                            // empty default
                {302, {{"exchange_type", "1,1"}, {"entrust_bs", "1"}}, "700030"},  // more parts
                {302, {{"Exchange_Type", "A"}}, "700020"},   // names match with exact case
                {302, {{"exchange_type", "A"}}, "700040 "},  // the id as stored
                {304, {{"stock_code", "600000"}, {"market", "SH"}}, "700050"},  // "<SP>" dropped
                {304, {{"stock_code", "600000"}}, "700011"},
            });
}

TEST(GetFuncID, PlainEntryWinsOverFallbackUnlessEmpty) {
  auto t = LoadFixture("full.KWFront");
  ExpectAll(*t, {
                    {303, {}, "700009"},
                    {305, {}, "700012"},  // empty value acts as no entry
                    {304, {{"stock_code", "1"}, {"market", "2"}}, "700011"},
                    {401, {}, "800001"},
                });
}

TEST(GetFuncID, SelectorOnARequestWithoutRowsUsesTheDefaults) {
  auto t = LoadFixture("worked_example.KWFront");
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  // Declares one column and no rows, so there is no value to read for either item and both
  // defaults are used.
  s.BeginData(1, 0);
  s.AddName("exchange_type");
  TUnpack request(true);
  request.Open(static_cast<const char*>(pack.Buffer()), pack.Position());
  EXPECT_EQ(GetFuncID(*t, request, 302), "700002");
}

// With no entries, both the plain lookup and the <ELSE> lookup miss, which leads to the refusal.
TEST(GetFuncID, EmptyTablesRefuseEveryFunction) {
  MappingTables t;
  Request request({{"a", "1"}});
  EXPECT_EQ(ErrorOf([&] { GetFuncID(t, *request, 301); }), std::string(kUnsupported) + "301");
}

}  // namespace
}  // namespace zelk
