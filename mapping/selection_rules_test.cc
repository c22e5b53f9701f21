/*
 * Runs the four answer selection tags through GetAnswerFieldValue and checks the returned text
 * and, for some paths, the log. EvalWithRule stores one SPRule line for <SP> and <SPEX>, while
 * EvalTable hands a1, a2 and a3 to <SELECTEX> and <DIC> in the record itself. Both build new
 * tables, a one-row request and a one-row answer on each call, so cases share no state and can be
 * reordered. Tests of the log keep a LogCapture alive around the call and count exact texts.
 */
#include "mapping/selection_rules.h"

#include <gtest/gtest.h>

#include "mapping/answer_assembly.h"
#include "mapping/answer_test_support.h"

namespace zelk {
namespace {

using testing_support::LogCapture;
using testing_support::Pack;
using testing_support::Rec;
using testing_support::Row;

// EvalWithRule fills these by position: v varies per case, name holds "N" and empty holds an empty
// text. A rule that names a column not listed here, such as nope, exercises the absent-column
// path.
const std::vector<std::string> kCols = {"v", "name", "empty"};

struct RuleCase {
  std::string rule;  // the SPRule value under 301|c
  std::string v;
  std::string expected;
};

std::string EvalWithRule(const std::string& kind, const std::string& rule, const std::string& v) {
  MappingTables t;
  // An empty rule adds no entry, so it tests a missing key and not a key with a blank value.
  if (!rule.empty()) t.lstSPRule.Add("301|C=" + rule);  // names match ignoring case
  Pack request({"r"}, {{"1"}});
  Pack answer(kCols, {{v, "N", ""}});
  return GetAnswerFieldValue(t, 301, *request, *answer, Rec("c", kind));
}

TEST(SelectionRules, SpComparesAColumnWithAConstant) {
  // With cmp 1 the target needs v strictly above cval: 150 against 100 gives T, 100 gives D. Cmp 2
  // accepts 99 against 100, cmp 3 accepts an equal 100, and 9 gives the default even for equal
  // values. A target starting with # is literal text, otherwise it names a column: name gives "N",
  // while the absent nope falls back to D.
  const RuleCase cases[] = {
      {"v,100|#T|D|1", "150", "T"}, {"v,100|#T|D|1", "100", "D"},
      {"v,100|#T|D|1", "1.5", "D"},  // not a whole number
      {"v,100|#T|D|2", "99", "T"},  {"v,100|#T|D|3", "100", "T"},
      {"v,100|#T|D|4", "101", "D"}, {"v,abc|#T|D|4", "1", "D"},
      {"v,0123|#T|D|", "12", "T"},                            // blank cmp: v occurs inside cval
      {"v,0123|#T|D|", "4", "D"},   {"v,12|#T|D|", "", "D"},  // an empty v never matches
      {"v,1|name|D|", "1", "N"},    {"v,1|nope|D|", "1", "D"},
      {"v,1|#T|D|9", "1", "D"},     {"v,1|#T|#D|", "2", "#D"},  // the default is taken as written
  };
  for (const RuleCase& c : cases)
    EXPECT_EQ(EvalWithRule("<SP>", c.rule, c.v), c.expected) << c.rule;
}

TEST(SelectionRules, SpLogsAnAbsentSelectorAndGivesTheDefault) {
  {
    // The inner block ends this capture before the next one starts, so the two counts stay
    // separate.
    LogCapture log;
    EXPECT_EQ(EvalWithRule("<SP>", "nope,1|#T|D|", "1"), "D");
    EXPECT_EQ(log.Count("sGtField1:nope,找不到列 nope"), 1);
  }
  LogCapture log;
  // Without a rule both the column name and the default are empty, so the result is empty and the
  // logged text ends in a blank where the name would be.
  EXPECT_EQ(EvalWithRule("<SP>", "", "1"), "");
  EXPECT_EQ(log.Count("sGtField1:,找不到列 "), 1);
}

TEST(SelectionRules, SpexTestsMembershipElseGivesTheSelectorsValue) {
  // Without cmp, cval is a list split at "/": 2 is in 1/2 and gives B, 3 is not and comes back as
  // itself. With "=" the whole cval is compared, respecting case, so v "1/2" equals "1/2" but b
  // differs from B. The default serves only when a match has an empty target, and it follows the
  // same # or column rule as the target. An absent selector gives an empty text, not the default.
  const RuleCase cases[] = {
      {"v,1/2|#B|#?|", "2", "B"},    {"v,1/2|#B|#?|", "3", "3"},
      {"v,12|#B|#?|", "1", "1"},  // whole items only
      {"v,B|#hit|#?|=", "B", "hit"}, {"v,B|#hit|#?|=", "b", "b"},
      {"v,|#E|#?|", "", "E"},  // an empty v matches an empty list
      {"v,1/2|name|#?|", "1", "N"},  {"v,1/2||#?|", "1", "?"},
      {"v,1/2||name|", "1", "N"},    {"v,1/2||nope|", "1", ""},
      {"v,1/2|||", "1", ""},         {" v , 1/2 |#B|#?| = ", "1/2", "B"},
      {"nope,1|#B|#?|", "1", ""},
  };
  for (const RuleCase& c : cases)
    EXPECT_EQ(EvalWithRule("<SPEX>", c.rule, c.v), c.expected) << c.rule;
}

TEST(SelectionRules, SpexWithoutRuleIsEmptyAndSilent) {
  // Unlike <SP>, which logs a missing rule, <SPEX> must leave the log empty here.
  LogCapture log;
  EXPECT_EQ(EvalWithRule("<SPEX>", "", "1"), "");
  EXPECT_TRUE(log.Texts().empty());
}

// The values of a TableCase follow this order, so a column added or moved here means changing
// every row below.
const std::vector<std::string> kSelectCols = {"exchange_type", "entrust_bs", "stock_code",
                                              "bond_code",     "stock_name", "empty"};

struct TableCase {
  std::string a1, a2, a3;
  Row values;
  // Read only by the loops over case tables; the fallback test compares the result itself and
  // leaves this empty.
  std::string expected;
};

std::string EvalTable(const std::string& kind, const TableCase& c) {
  // The tables stay empty because these two tags take their cases from a3 in the record, not from
  // SPRule.
  MappingTables t;
  Pack request({"r"}, {{"1"}});
  Pack answer(kSelectCols, {c.values});
  return GetAnswerFieldValue(t, 301, *request, *answer, Rec("c", kind, c.a1, c.a2, c.a3));
}

TEST(SelectionRules, SelectexChoosesByCases) {
  // Key 1 equals the first case and reads stock_code. Key 19 equals none but contains the 9 of
  // <POS>9, so it reads bond_code. Key 2 is left to <ELSE>, whose # marks literal text. Two
  // selector columns join with a comma into a key such as "1,2".
  const std::string cases3 = "1=:stock_code/<POS>9:bond_code/<ELSE>:#other";
  const TableCase cases[] = {
      {"exchange_type", "<DEAL>", cases3, {"1", "", "600000", "110", " n ", ""}, "600000"},
      {"exchange_type", "<DEAL>", cases3, {"19", "", "600000", "110", " n ", ""}, "110"},
      {"exchange_type", "<DEAL>", cases3, {"2", "", "600000", "110", " n ", ""}, "other"},
      {"exchange_type,entrust_bs", "", "1,2=:stock_code", {"1", "2", "S", "", "", ""}, "S"},
      // An empty target gives a2, or the key itself for <DEAL>.
      {"exchange_type", "fb", "1=:", {"1", "", "", "", "", ""}, "fb"},
      {"exchange_type", "<DEAL>", "1=:", {"1", "", "", "", "", ""}, "1"},
      {"exchange_type", "fb", "2=:#x", {"1", "", "", "", "", ""}, "fb"},
      // <POS> needs a non-empty part; cases stop at the first empty one.
      {"exchange_type", "fb", "<POS>:#x", {"1", "", "", "", "", ""}, "fb"},
      {"exchange_type", "fb", "2=:#a//1=:#b", {"1", "", "", "", "", ""}, "fb"},
      // The text between "=" and ":" is ignored; <POS> targets end at a second ":".
      {"exchange_type", "fb", "1=whatever:#t", {"1", "", "", "", "", ""}, "t"},
      {"exchange_type", "fb", "<POS>1:#t:rest", {"1", "", "", "", "", ""}, "t"},
  };
  for (const TableCase& c : cases) EXPECT_EQ(EvalTable("<SELECTEX>", c), c.expected) << c.a3;
}

TEST(SelectionRules, SelectexFallsBackToTheDefaultCaseAndLogs) {
  {
    LogCapture log;
    // Case 1 matches, but its column holds an empty text, so the miss is logged and the default
    // case supplies stock_name. The fallback fb is not used.
    EXPECT_EQ(EvalTable("<SELECTEX>", {"exchange_type",
                                       "fb",
                                       "1=:empty/default:stock_name",
                                       {"1", "", "", "", "Name", ""},
                                       ""}),
              "Name");
    EXPECT_EQ(log.Count("GetFieldBySELECTAnswer:GTField[empty] 没有取到值"), 1);
  }
  {
    // Here the default case has no target either: the result stays empty instead of becoming fb,
    // and a second text, carrying the key 1, is logged.
    LogCapture log;
    EXPECT_EQ(
        EvalTable("<SELECTEX>",
                  {"exchange_type", "fb", "1=:empty/default:", {"1", "", "", "", "Name", ""}, ""}),
        "");
    EXPECT_EQ(log.Count("GetFieldBySELECTAnswer:GTField[empty] 没有取到值"), 1);
    EXPECT_EQ(log.Count("GetFieldBySELECTAnswer:GTField[1] 取到空值"), 1);
  }
  LogCapture log;
  // An empty selector value gives an empty result and a log text; neither the case nor fb is used.
  EXPECT_EQ(EvalTable("<SELECTEX>", {"empty", "fb", "1=:#x", {"1", "", "", "", "", ""}, ""}), "");
  EXPECT_EQ(log.Count("GetFieldBySELECTAnswer[0]:sFiledName:empty=null"), 1);
}

TEST(SelectionRules, DicMatchesPatternsOverSeveralColumns) {
  // The candidate joins the selector values with a comma and the entries are tried in order: "1,2"
  // passes over "1,1" and gives SS, "2,9" fits "2,*" and gives the trimmed stock_name. "3,1" is
  // left with "*,*", whose result "<>" leads to the fallback NA.
  const std::string a3 = "1,1:SB;1,2:SS;2,*:<Field>stock_name;*,*:<>";
  // The later rows cover the edges: a bare <Field> with no column name is returned as text,
  // <Field> on an empty column gives a2, and a blank pattern ends the table, so the 1:SB behind it
  // is not reached.
  const TableCase cases[] = {
      {"exchange_type,entrust_bs", "NA", a3, {"1", "2", "", "", " Name ", ""}, "SS"},
      {"exchange_type,entrust_bs", "NA", a3, {"1", "1", "", "", " Name ", ""}, "SB"},
      {"exchange_type,entrust_bs", "NA", a3, {"2", "9", "", "", " Name ", ""}, "Name"},
      {"exchange_type,entrust_bs", "NA", a3, {"3", "1", "", "", " Name ", ""}, "NA"},
      // Patterns are compared with the candidate as written: blanks never match.
      {"exchange_type,entrust_bs", "NA", "1, 2:X", {"1", "2", "", "", "", ""}, "NA"},
      // An empty selector value reads as "<>", which "*" matches too.
      {"empty", "NA", "<>:E", {"", "", "", "", "", ""}, "E"},
      {"empty", "NA", "*:S", {"", "", "", "", "", ""}, "S"},
      {" exchange_type ", "NA", "1: SB :x", {" 1 ", "", "", "", "", ""}, "SB"},
      {"exchange_type", "NA", "1:<Field>", {"1", "", "", "", "", ""}, "<Field>"},
      {"exchange_type", "NA", "1:<Field>empty", {"1", "", "", "", "", ""}, "NA"},
      {"exchange_type", "NA", " :x;1:SB", {"1", "", "", "", "", ""}, "NA"},
      {"", "NA", "1:SB", {"1", "", "", "", "", ""}, "NA"},
  };
  for (const TableCase& c : cases) EXPECT_EQ(EvalTable("<DIC>", c), c.expected) << c.a3;
}

}  // namespace
}  // namespace zelk
