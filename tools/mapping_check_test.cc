/*
 * Feeds small mapping files, built in memory, to CheckMappingText and compares the whole set of
 * findings with the expected one. File builds a one-route file whose parts a case can replace,
 * tables of Case hold the variants, and ExpectFindings runs each of them. An extra finding fails a
 * case just as a missing one does. Many expected line numbers rest on the layout of File, so a
 * line added to its fixed part shifts them, and a reworded message must be changed here too.
 */
#include "tools/mapping_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "platform/text_codec.h"

namespace zelk::kwcheck {
namespace {

constexpr Severity E = Severity::kError;
constexpr Severity W = Severity::kWarning;

struct Expected {
  uint32_t line;
  Severity severity;
  std::string text;
};

// name labels a failure. An empty findings list is a claim too: the file must draw no finding at
// all.
struct Case {
  const char* name;
  std::string file;
  std::vector<Expected> findings;
};

// One route, 301 -> 700001, with its three sections; a case puts its lines into them, so a
// one-line request rule is line 6, a one-line answer rule line 8, a one-line answer field
// list entry line 10, and what follows starts at line 11.
std::string File(const std::string& request = "FID_A|1|3=fund_account",
                 const std::string& answer = "a=1|FID_A|||", const std::string& list = "FID_A=3|1",
                 const std::string& more = "") {
  return "[FunctionNo]\n301=700001\n[AsynFunc]\n301=1\n[RequestFields_301_700001]\n" + request +
         "\n[AnswerFields_301_700001]\n" + answer + "\n[AnswerFieldList_700001]\n" + list + "\n" +
         more;
}

// Gives one printable line per finding, with severity 0 as error and anything else as warning. The
// text is converted from GBK so that Chinese characters in a message can be read in the test
// output.
std::string Shown(const std::vector<std::tuple<uint32_t, int, std::string>>& v) {
  std::string out;
  for (const auto& [line, severity, text] : v)
    out += std::to_string(line) + (severity == 0 ? " error: " : " warning: ") +
           platform::GbkToUtf8(text) + "\n";
  return out;
}

// Brings both sides into the same tuples, with 0 for an error and 1 for a warning, and compares
// them as one text, so a failure shows both lists in full.
void ExpectFindings(const std::string& name, const std::string& file,
                    const std::vector<Expected>& expected) {
  std::vector<std::tuple<uint32_t, int, std::string>> want, got;
  for (const Expected& e : expected) want.emplace_back(e.line, e.severity == E ? 0 : 1, e.text);
  for (const Finding& f : CheckMappingText(file).Sorted())
    got.emplace_back(f.line, f.severity == E ? 0 : 1, f.text);
  // Sorting both sides by line, severity and text frees a case from the order in which the checks
  // report. Repeats are kept, so a finding reported twice where one is expected still fails.
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  // EXPECT_EQ does not end the test, so the loops over the cases go on and one run shows all that
  // fail.
  EXPECT_EQ(Shown(got), Shown(want)) << name;
}

// The default file has to draw no finding, or the cases built on File would all carry an extra
// one.
TEST(MappingCheck, TheSmallestFileOfOneRouteIsClean) { ExpectFindings("base", File(), {}); }

TEST(MappingCheck, RulesTheRuleLanguagesCannotRead) {
  // A tag can be wrong in itself, in letter case, in the kind of rule it stands in, or in its
  // place. The last is no unknown tag: "x<ISNULL>y" is taken as a request field name, and the
  // message says so. An answer rule reads kind|a1|a2|a3, so "6||x||" has the unknown kind 6 and a2
  // "x"; the column still gets that constant, hence a warning and not an error.
  const Case cases[] = {
      {"unknown request tag",
       File("FID_A|1|3=<SELCT>1=a,2=b||kind||"),
       {{6, E, "unknown tag <SELCT>"}}},
      {"tags have one letter case",
       File("FID_A|1|3=<select>1=a||kind||"),
       {{6, E, "unknown tag <select> (tags are matched with exact case: <SELECT>)"}}},
      {"answer tag in a request rule",
       File("FID_A|1|3=<TRIM>code"),
       {{6, E, "unknown tag <TRIM> (<TRIM> is a tag of the answer rules)"}}},
      {"unclosed <", File("FID_A|1|3=<SELECT1=a"), {{6, E, "unclosed \"<\" in \"<SELECT1=a\""}}},
      {"tag that must open the rule",
       File("FID_A|1|3=x<ISNULL>y||z||"),
       {{6, E, "<ISNULL> must open the rule: \"x<ISNULL>y\" is read as a request field name"}}},
      {"tag that takes the whole rule",
       File("FID_A|1|3=<FORMATDATETIME>x|yyyymmdd"),
       {{6, E,
         "<FORMATDATETIME> takes the whole rule: \"<FORMATDATETIME>x\" is read as a request "
         "field name"}}},
      {"unknown answer tag",
       File("FID_A|1|3=fund_account", "a=<trim>|FID_A|||"),
       {{8, E, "unknown tag <trim> (tags are matched with exact case: <TRIM>)"}}},
      {"unknown a3 tag",
       File("FID_A|1|3=fund_account", "a=1|FID_A|0|<Float>|"),
       {{8, E, "unknown tag <Float> (tags are matched with exact case: <FLOAT>)"}}},
      {"unknown answer kind",
       File("FID_A|1|3=fund_account", "a=6||x||"),
       {{8, W, "unknown rule kind \"6\": the column is the constant of a2"}}},
  };
  for (const Case& c : cases) ExpectFindings(c.name, c.file, c.findings);
}

// A request value is split at the bars: in "<SELECT>1=a,2=b||kind" item 1 is the tag with its
// pairs, item 2 the empty default and item 3 the selector field. The first "=" of the line ends
// the key, and those after it belong to the pairs.
TEST(MappingCheck, ArgumentsOfTheWrongNumberOrForm) {
  const Case cases[] = {
      {"<SELECT> without selector",
       File("FID_A|1|3=<SELECT>1=a"),
       {{6, E, "<SELECT> needs the selector field in item 3: the default is always used"}}},
      {"<SELECT> pair without field",
       File("FID_A|1|3=<SELECT>1=,2=b||kind"),
       {{6, E, "the <SELECT> pair for \"1\" names no request field after \"=\""}}},
      {"<SELECT> pairs after a blank one",
       File("FID_A|1|3=<SELECT>1=a,,2=b||kind"),
       {{6, W, "<SELECT> pair 2 is empty: the pairs after it are not read"}}},
      {"<INTTODATE> without field",
       File("FID_A|1|3=<INTTODATE>|0"),
       {{6, E, "<INTTODATE> needs the request field in item 3: the default is always used"}}},
      {"<VALUES> not first",
       File("FID_A|1|3=x<VALUES>0,9||bs|1|"),
       {{6, E, "<VALUES> must open the rule: the value list is read from its 9th character on"}}},
      {"<ISNULL> without second field",
       File("FID_A|1|3=<ISNULL>||first||"),
       {{6, E, "<ISNULL> needs the second request field after the tag"}}},
      {"<KPDECP> decimals",
       File("FID_A|1|2=<KPDECP>price||two||"),
       {{6, E,
         "<KPDECP> needs the number of decimals in item 3, not \"two\": the value is not cut"}}},
      {"<GETCOL> index",
       File("FID_A|1|3=<GETCOL>code|0|x||"),
       {{6, E, "<GETCOL> needs separator,index in item 3, not \"x\": the default is always used"}}},
      {"conditional form read by accident",
       File("FID_A|1|3=a,1,b|||"),
       {{6, W, "the rule holds \",1,\" and is read as the form 1,field,field"}}},
      {"list with a hole",
       File("FID_A|1|3=a,,b|x,,y||"),
       {{6, W, "field 2 of the rule is empty: the fields after it are not read"}}},
      {"not-null flag that is not 1",
       File("FID_A|1|3=fund_account|||Y|"),
       {{6, W, "the not-null item \"Y\" is not 1: it has no effect"}}},
      {"kind 3 without operator",
       File("FID_A|1|3=fund_account", "a=3|FID_A|0||"),
       {{8, E,
         "kind 3 needs left, operator (+, -, *, / or <DIV>) and right in a1, not \"FID_A\": the "
         "column is always a2"}}},
      {"<COPYANDSTRREPLACE> arguments",
       File("FID_A|1|3=fund_account", "a=<COPYANDSTRREPLACE>|FID_A||1-x-<BAR>-|"),
       {{8, E,
         "<COPYANDSTRREPLACE> needs start-length-old-new in a3, not \"1-x-<BAR>-\": the column is "
         "always a2"}}},
      {"<DIC> pattern of the wrong width",
       File("FID_A|1|3=fund_account", "a=<DIC>|FID_A,FID_B|NA|1:x;1, 2:y|", "FID_A=3|1\nFID_B=3|2"),
       {{8, W, "the <DIC> pattern \"1\" has 1 items for 2 columns: it never matches"},
        {8, W, "the <DIC> pattern \"1, 2\" has blanks beside an item: it never matches"}}},
      {"<SELECTEX> case without =",
       File("FID_A|1|3=fund_account", "a=<SELECTEX>|FID_A||1:#x/<ELSE>:#y|"),
       {{8, E,
         "the <SELECTEX> case \"1:#x\" is none of value=:target, <POS>text:target, "
         "<ELSE>:target, default:target: it never matches"}}},
      {"<RIGHTSTR> count",
       File("FID_A|1|3=fund_account", "a=<RIGHTSTR>|FID_A||six|"),
       {{8, W,
         "<RIGHTSTR> needs the number of characters in a3, not \"six\": the value is not cut"}}},
  };
  for (const Case& c : cases) ExpectFindings(c.name, c.file, c.findings);
}

TEST(MappingCheck, ExpressionsAndDatePatterns) {
  // "#" marks a literal; other operands are field names. Operators apply from left to right, so
  // "a+b*#2" is refused for its "*" after a "+", and "-#1" for having nothing to the left of its
  // minus. "#x" is a warning because the expression can still be computed, with 0 in its place. In
  // "yyyymmddhhmiss" the i alone is unknown. The last case expects no finding: capitals, NN and
  // the quoted T are all accepted.
  const Case cases[] = {
      {"product after a sum",
       File("FID_A|1|2=<ARITHMETIC>||a+b*#2||"),
       {{6, E,
         "<ARITHMETIC> \"a+b*#2\" cannot be computed: operators apply left to right, and a *, / "
         "or ^ after a + or - fails with \"前置机配置错误:a+b*#2\""}}},
      {"empty operand",
       File("FID_A|1|2=<ARITHMETIC>||-#1||"),
       {{6, E,
         "<ARITHMETIC> \"-#1\" has an empty operand (an operator at its start or end, or two in "
         "a row): it always fails"}}},
      {"literal divisor 0",
       File("FID_A|1|3=fund_account", "a=<ARITEX>|FID_A/#0|||"),
       {{8, E, "<ARITEX> \"FID_A/#0\" divides by 0: it always fails"}}},
      {"literal that is no number",
       File("FID_A|1|2=<ARITHMETIC>||a*#x||"),
       {{6, W, "<ARITHMETIC>: the literal \"#x\" is no number: it counts 0"}}},
      {"expression column not fetched",
       File("FID_A|1|3=fund_account", "a=<ARITEX>|FID_A*FID_B|||"),
       {{8, E,
         "<ARITEX> reads the counter answer field \"FID_B\", which [AnswerFieldList_700001] does "
         "not hold"}}},
      {"minutes written mi",
       File("FID_A|1|3=<FORMATDATETIME>|yyyymmddhhmiss|||"),
       {{6, E,
         "the date pattern \"yyyymmddhhmiss\" has letters it does not know (i): they are copied "
         "as they are"}}},
      {"date letters in any case, quotes copied",
       File("FID_A|1|3=<FORMATDATETIME>|YYYY\"T\"HHNN|||"),
       {}},
  };
  for (const Case& c : cases) ExpectFindings(c.name, c.file, c.findings);
}

TEST(MappingCheck, FieldCodesTypesAndWidths) {
  // 70 bytes is beyond both limits in play: the 63 bytes kept of a default and the 40 the message
  // quotes before its dots.
  const std::string long70(70, 'd');
  const Case cases[] = {
      {"code no number",
       File("FID_A|x1|3=fund_account"),
       {{6, E, "the field code \"x1\" is no whole number: the field is set with code 0"}}},
      {"no code",
       File("FID_A||3=fund_account"),
       {{6, E, "no field code in the key: the field is set with code 0"}}},
      {"type out of range",
       File("FID_A|1|7=fund_account"),
       {{6, E,
         "the type 7 is none of 1 (integer), 2 (floating point), 3 (text), 4 (encoded text): "
         "every request fails"}}},
      {"type no number",
       File("FID_A|1|s=fund_account"),
       {{6, E, "the type \"s\" is no number: it is read as 3 (text)"}}},
      {"default cut",
       File("FID_A|1|3=fund_account|" + long70),
       {{6, W,
         "the default \"" + std::string(40, 'd') +
             "...\" is 70 bytes: only the first 63 are kept"}}},
      {"sixth item",
       File("FID_A|1|3=fund_account|||||note"),
       {{6, W, "value item 6 \"note\" is not read"}}},
      {"answer field list type and code",
       File("FID_A|1|3=fund_account", "a=1|FID_A|||", "FID_A=5|x"),
       {{10, E,
         "the type 5 is none of 1 (integer), 2 (floating point), 3 (text): the field is never "
         "read"},
        {10, E, "the field code \"x\" is no whole number: the field is never read"}}},
      {"answer field list without code",
       File("FID_A|1|3=fund_account", "a=1|FID_A|||", "FID_A=3"),
       {{10, E, "no field code in item 2: the field is never read"}}},
      {"routing item cut",
       "[FunctionNo]\n301=<SP>exchange_type^a_default_of_twenty\n301,1=700001\n301,<ELSE>=700001\n"
       "[AsynFunc]\n301=1\n[RequestFields_301_700001]\nFID_A|1|3=a\n[AnswerFields_301_700001]\n"
       "a=1|FID_A|||\n[AnswerFieldList_700001]\nFID_A=3|1\n",
       {{2, W,
         "the default of item 1 \"a_default_of_twenty\" is 19 bytes: only the first 15 are kept"}}},
  };
  for (const Case& c : cases) ExpectFindings(c.name, c.file, c.findings);
}

TEST(MappingCheck, RoutesAndTheSectionsTheyNeed) {
  // What route 301 -> 700001 needs. The cases put it after [FunctionNo] and [AsynFunc], so it does
  // not shift the line numbers of the routing entries under test.
  const std::string sections =
      "[RequestFields_301_700001]\nFID_A|1|3=a\n[AnswerFields_301_700001]\na=1|FID_A|||\n"
      "[AnswerFieldList_700001]\nFID_A=3|1\n";
  const Case cases[] = {
      {"route without request fields",
       "[FunctionNo]\n301=700001\n302=700002\n[AsynFunc]\n301=1\n" + sections +
           "[AnswerFields_302_700002]\na=1|FID_A|||\n[AnswerFieldList_700002]\nFID_A=3|1\n",
       {{3, E,
         "route 302 -> 700002 needs section [RequestFields_302_700002]: it is missing or empty"}}},
      {"route without answer fields",
       "[FunctionNo]\n301=700001\n302=700002\n[AsynFunc]\n301=1\n" + sections +
           "[RequestFields_302_700002]\nFID_A|1|3=a\n",
       {{3, E,
         "route 302 -> 700002 needs section [AnswerFields_302_700002]: it is missing or empty, so "
         "every answer is empty"}}},
      {"answer fields without answer field list",
       "[FunctionNo]\n301=700001\n[AsynFunc]\n301=1\n[RequestFields_301_700001]\nFID_A|1|3=a\n"
       "[AnswerFields_301_700001]\na=1|FID_A|||\n",
       {{7, E,
         "[AnswerFields_301_700001] needs section [AnswerFieldList_700001], through which the "
         "counter's answer is read: it is missing or empty"}}},
      {"counter function no number",
       "[FunctionNo]\n301=700001\n302=70000x\n[AsynFunc]\n301=1\n" + sections,
       {{3, E, "the counter function \"70000x\" is no whole number: every request of it fails"}}},
      {"selector with no combination",
       "[FunctionNo]\n301=700001\n302=<SP>exchange_type^1\n[AsynFunc]\n301=1\n" + sections,
       {{3, E,
         "the selector has no combination entries and no 302,<ELSE>: every request of it is "
         "refused"}}},
      {"fallback in lower case",
       "[FunctionNo]\n301=<SP>market^1\n301,1=700001\n301,<else>=700001\n[AsynFunc]\n301=1\n" +
           sections,
       {{4, W, "<ELSE> is matched with exact case: \"301,<else>\" is no fallback entry"}}},
      {"combination without selector",
       "[FunctionNo]\n301=700001\n301,1=700001\n301,<ELSE>=700001\n[AsynFunc]\n301=1\n" + sections,
       {{3, W, "entry 301 of line 2 is no <SP> selector: combination keys are never looked up"},
        {4, W, "never used: the entry 301 of line 2 routes every request"}}},
      {"key of another spelling",
       "[FunctionNo]\n301=700001\n0302=700002\n[AsynFunc]\n301=1\n" + sections,
       {{3, W,
         "the key \"0302\" does not start with a front function number in decimal: routing "
         "never looks it up"}}},
      {"synchronous function without route",
       "[FunctionNo]\n301=700001\n[AsynFunc]\n301=1\n302=1\n" + sections,
       {{5, E, "[FunctionNo] has no route for 302: the synchronous entry refuses it"}}},
      {"login needs no field maps",
       "[FunctionNo]\n200=610301\n301=700001\n[AsynFunc]\n200=1\n301=1\n" + sections,
       {}},
  };
  for (const Case& c : cases) ExpectFindings(c.name, c.file, c.findings);
}

// Front function 716 as the example front machine has it: routed to 631007 and answered
// from the merged answer of 631007 and 631005, served by the asynchronous path only.
const char kCombined[] =
    "[FunctionNo]\n716=631007\n"
    "[RequestFields_716_631007]\nFID_ZQDM|719|3=stock_code\n"
    "[RequestFields_716_631005]\nFID_ZQDM|719|3=stock_code\n"
    "[AnswerFieldList_631007]\nFID_ZQDM=3|719\nFID_JYZT=1|9503\n"
    "[AnswerFieldList_631005]\nFID_ZQDM=3|719\nFID_KMCSL=1|9513\n"
    "[AnswerFields_716_631007]\nstock_code=<TRIM>|FID_ZQDM|||\n"
    "enable_amount=1|FID_KMCSL|0|<FLOAT>|\nenable_status=1|FID_JYZT631005|0||\n";

TEST(MappingCheck, TheCombinedRequestReadsWhatTheAsynchronousPathUses) {
  ExpectFindings("716", kCombined,
                 {{0, W, "there is no [AsynFunc] section: the synchronous entry serves nothing"}});
  std::string without = kCombined;
  without.replace(without.find("[RequestFields_716_631005]"), 26, "[Other]");
  ExpectFindings("716 without its second request", without,
                 {{0, W, "there is no [AsynFunc] section: the synchronous entry serves nothing"},
                  {2, E,
                   "716 also sends 631005 and needs section [RequestFields_716_631005]: it is "
                   "missing or empty"},
                  {5, W, "the library reads no section [Other]"}});
}

TEST(MappingCheck, ColumnsDictionariesFiltersAndSelectionRules) {
  const Case cases[] = {
      {"answer column not fetched",
       File("FID_A|1|3=fund_account", "a=1|FID_X|||"),
       {{8, E,
         "kind 1 reads the counter answer field \"FID_X\", which [AnswerFieldList_700001] does "
         "not hold"}}},
      {"answer column in another case",
       File("FID_A|1|3=fund_account", "a=<TRIM>|fid_a|||"),
       {{8, E,
         "<TRIM> reads the counter answer field \"fid_a\", which [AnswerFieldList_700001] does "
         "not hold (it holds \"FID_A\": names match with exact case)"}}},
      {"request dictionary missing",
       File("FID_A|1|3=exchange_type||market||"),
       {{6, E, "the dictionary \"market\" is not in [Dict2GT]: every request of it fails"}}},
      {"answer dictionary missing",
       File("FID_A|1|3=fund_account", "a=1|FID_A||market|"),
       {{8, E, "the dictionary \"market\" is not in [Dict2KW]: the column is always empty"}}},
      {"dictionary nothing uses",
       File("FID_A|1|3=fund_account", "a=1|FID_A|||", "FID_A=3|1",
            "[Dict2GT]\nmarket,1=SH\nmarket,2=SZ\n"),
       {{12, W, "no rule uses the dictionary \"market\" of [Dict2GT] (2 entries)"}}},
      {"dictionary field not fetched",
       File("FID_A|1|3=fund_account", "a=1|FID_A||market|", "FID_A=3|1",
            "[Dict2KW]\nmarket,SH=1\nmarket,FieldValue=FID_JYS\n"),
       {{13, E,
         "\"market,FieldValue\" (dictionary of line 8) reads the counter answer field \"FID_JYS\", "
         "which [AnswerFieldList_700001] does not hold"}}},
      {"filter of a function without route",
       File("FID_A|1|3=fund_account", "a=1|FID_A|||", "FID_A=3|1",
            "[FilterRec]\n<302>=FID_A|=|0|\n"),
       {{12, E, "front function 302 has no route: the filter is never used"}}},
      {"filter column not fetched",
       File("FID_A|1|3=fund_account", "a=1|FID_A|||", "FID_A=3|1",
            "[FilterRec]\n<301>=FID_B|=|0|\n"),
       {{12, E,
         "the filter reads the counter answer field \"FID_B\", which [AnswerFieldList_700001] does "
         "not hold: every answer fails"}}},
      {"filter condition",
       File("FID_A|1|3=fund_account", "a=1|FID_A|||", "FID_A=3|1",
            "[FilterRec]\n<301>=FID_A|like|0|\n"),
       {{12, E,
         "the condition \"like\" is none of LIKE, =, POS, NOT (exact case): no row is dropped"}}},
      {"<SP> without its entry",
       File("FID_A|1|3=fund_account", "a=<SP>||||"),
       {{8, E, "<SP> finds no [SPRule] entry \"301|a\": the column is always empty"}}},
      {"SPRule of a function without route",
       File("FID_A|1|3=fund_account", "a=1|FID_A|||", "FID_A=3|1",
            "[SPRule]\n302|a=FID_A,1|#x|y|\n"),
       {{12, E, "front function 302 has no route: the entry is never used"}}},
      {"SPRule of a column that does not exist",
       File("FID_A|1|3=fund_account", "a=1|FID_A|||", "FID_A=3|1",
            "[SPRule]\n301|b=FID_A,1|#x|y|\n"),
       {{12, E,
         "no <SP> or <SPEX> column \"b\" in the answer field maps of 301: the entry is never "
         "used"}}},
      {"SPRule comparison",
       File("FID_A|1|3=fund_account", "a=<SP>||||", "FID_A=3|1",
            "[SPRule]\n301|a=FID_A,x|#y|n|1\n"),
       {{12, E,
         "<SP> \"301|a\": comparison 1 needs a whole number, not \"x\": the default is always "
         "used"}}},
  };
  for (const Case& c : cases) ExpectFindings(c.name, c.file, c.findings);
}

TEST(MappingCheck, RepeatedSectionsAndKeysSayWhichOneCounts) {
  const Case cases[] = {
      {"repeated section",
       File() + "[asynfunc]\n302=1\n",
       {{11, W, "section [asynfunc] repeats the one of line 3: that one is read, this one never"}}},
      {"repeated route",
       "[FunctionNo]\n301=700001\n301=700002\n[AsynFunc]\n301=1\n[RequestFields_301_700001]\n"
       "FID_A|1|3=a\n[AnswerFields_301_700001]\na=1|FID_A|||\n[AnswerFieldList_700001]\nFID_A=3|"
       "1\n",
       {{3, W, "key \"301\" repeats the one of line 2: that one is used, this one never"}}},
      {"repeated dictionary key",
       File("FID_A|1|3=market||market||", "a=1|FID_A|||", "FID_A=3|1",
            "[Dict2GT]\nmarket,1=SH\nmarket,1=SZ\n"),
       {{13, W, "key \"market,1\" repeats the one of line 12: that one is used, this one never"}}},
      // SPRule is kept sorted by whole lines, and the first match wins: here the later line.
      {"repeated SPRule key, the later one sorting first",
       File("FID_A|1|3=fund_account", "a=<SP>||||", "FID_A=3|1",
            "[SPRule]\n301|a=FID_A,2|#y|n|\n301|a=FID_A,1|#x|n|\n"),
       {{13, W, "key \"301|a\" repeats the one of line 12: this one is used, that one never"}}},
      {"counter field set twice",
       File("FID_A|1|3=a\nFID_A|1|3=b"),
       {{7, W, "this sets the counter field of line 6 again: both are set, this one last"}}},
      {"front column twice",
       File("FID_A|1|3=fund_account", "a=1|FID_A|||\na=2|x|||"),
       {{9, W,
         "the column \"a\" repeats the one of line 8: both are written, a host reading by name "
         "gets that one"}}},
  };
  for (const Case& c : cases) ExpectFindings(c.name, c.file, c.findings);
}

TEST(MappingCheck, WhatTheReaderNeverReads) {
  const Case cases[] = {
      {"lines before the first header",
       "x=1\n" + File(),
       {{1, W, "lines before the first section header are never read"}}},
      {"line without =",
       File("FID_A|1|3=fund_account\nFID_B"),
       {{7, W, "a line without \"=\" is left out when the section is read: \"FID_B\""}}},
      {"header without ]",
       File("FID_A|1|3=fund_account\n[AnswerFields_301_700001"),
       {{7, W,
         "a line starting with \"[\" without \"]\" is no section header; without \"=\" it is not "
         "read either"}}},
      {"section no route reaches",
       File() + "[RequestFields_301_700002]\nFID_A|1|3=a\n",
       {{11, W, "no route reaches section [RequestFields_301_700002]: it is never read"}}},
      {"section the library does not know",
       File() + "[Routes]\n301=700001\n",
       {{11, W, "the library reads no section [Routes]"}}},
      {"sections the library ignores", File() + "[FunctionType]\n301=1\n[FieldType3]\nx=1\n", {}},
  };
  for (const Case& c : cases) ExpectFindings(c.name, c.file, c.findings);
}

// ASCII text as UTF-16 with its byte-order mark, as an editor saves "Unicode".
std::string Utf16(const std::string& ascii) {
  // The mark is the little-endian one, so each character is written low byte first, followed by a
  // zero byte. That holds for ASCII, whose high byte is zero.
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

TEST(MappingCheck, TheFileMustBeGbkText) {
  const std::string gbk = File("FID_A|1|3=fund_account", "a=1|FID_A|\xB9\xC9\xC6\xB1||");  // 股票
  const Case cases[] = {
      {"GBK text", gbk, {}},
      {"UTF-8 byte-order mark",
       "\xEF\xBB\xBF" + File(),
       {{1, E,
         "the file is UTF-8 with a byte-order mark: the mapping file must be GBK (code page "
         "936)"}}},
      {"UTF-16",
       Utf16(File()),
       {{1, E,
         "the file is UTF-16 with a byte-order mark: the mapping file must be GBK (code page "
         "936)"}}},
      {"a line of UTF-8 text",
       File("FID_A|1|3=fund_account", "a=1|FID_A|\xE8\x82\xA1\xE7\xA5\xA8||"),
       {{8, E, "the line is UTF-8 text: the mapping file must be GBK (code page 936)"}}},
      {"bytes that are no GBK character",
       File("FID_A|1|3=fund_account", "a=1|FID_A|x\xFF||"),
       {{8, E,
         "bytes that form no GBK character at column 12: the mapping file must be GBK (code page "
         "936)"}}},
      {"a zero byte",
       File(std::string("FID_A|1|3=fund\0account", 23)),
       {{6, E, "the line holds a zero byte: the file is no text file"}}},
      {"empty file", "", {{0, E, "the file is empty"}}},
      {"blanks only", " \r\n\t\n", {{0, E, "the file holds nothing but blanks"}}},
  };
  for (const Case& c : cases) ExpectFindings(c.name, c.file, c.findings);
}

TEST(MappingCheck, LinesAreCountedAsTheReaderEndsThem) {
  // LF, CR LF and a lone CR each end a line.
  ExpectFindings("line ends",
                 "[FunctionNo]\r\n301=700001\r[AsynFunc]\n301=1\r\n\r\n[RequestFields_301_700001]\n"
                 "FID_A|x|3=a\n[AnswerFields_301_700001]\na=1|FID_A|||\n[AnswerFieldList_700001]\n"
                 "FID_A=3|1\n",
                 {{7, E, "the field code \"x\" is no whole number: the field is set with code 0"}});
}

}  // namespace
}  // namespace zelk::kwcheck
