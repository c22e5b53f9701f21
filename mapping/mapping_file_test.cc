/*
 * Checks the start-up loader and the two first-use readers against fixture files and small texts
 * that the tests write themselves. LoadFixture and MappingText::Load fill the tables without
 * touching the MappingCaches a test declares, so that cache first parses the file when
 * GetFieldList or GetAnswerFieldList is called. Several tests then rewrite the file between calls:
 * whether the old or the new content comes back tells which cache answered. Returned pointers are
 * compared as well, since an equal pointer means that the stored object was served again.
 */
#include "mapping/mapping_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/inter_public.h"
#include "mapping/test_request.h"

namespace zelk {
namespace {

using test_request::LoadFixture;
using test_request::MappingText;

// Request and answer maps share lstFieldList, so both kinds are counted. It takes the lock
// GetFieldMap uses and must not be called with that lock held.
int CachedFieldLists(MappingCaches& c) {
  platform::MutexLock hold(&c.fieldListLock);
  return c.lstFieldList.Count();
}

// A remembered miss counts as an entry, although its list is null.
int CachedAnswerFieldLists(MappingCaches& c) {
  platform::MutexLock hold(&c.answerFieldListLock);
  return c.lstAnswerFieldList.Count();
}
using test_request::RequestLogCapture;

// Turns an absent key into a visible text, so that a failed lookup shows as a mismatch rather than
// a null dereference and differs from an empty value.
std::string Dict(const TStrOrderList<std::string>& d, const std::string& key) {
  const std::string* v = d.Get(key);
  return v ? *v : "(absent)";
}

int CountOf(const std::vector<std::string>& texts, const std::string& text) {
  int n = 0;
  for (const std::string& t : texts)
    if (t == text) ++n;
  return n;
}

TEST(LoadMappingFile, ReadsTheWorkedExample) {
  auto t = LoadFixture("worked_example.KWFront");
  EXPECT_EQ(t->lstFuncNo.Count(), 5);
  const TFuncNoRec* plain = t->lstFuncNo.Get("301");
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->Items[0].Name, "700001");
  EXPECT_EQ(plain->LastIndex, 0);

  const TFuncNoRec* selector = t->lstFuncNo.Get("302");
  ASSERT_NE(selector, nullptr);
  // LastIndex is an index and not a count: two items give 1.
  EXPECT_EQ(selector->LastIndex, 1);
  EXPECT_STREQ(selector->Items[0].Name, "<SP>exchange_type");
  EXPECT_STREQ(selector->Items[0].Default, "1");
  EXPECT_STREQ(selector->Items[1].Name, "entrust_bs");
  EXPECT_STREQ(selector->Items[1].Default, "1");
  // The commas are part of the key: "302,<ELSE>" and "302,2,1" are entries of their own beside
  // "302".
  ASSERT_NE(t->lstFuncNo.Get("302,<ELSE>"), nullptr);
  EXPECT_STREQ(t->lstFuncNo.Get("302,2,1")->Items[0].Name, "700003");

  EXPECT_EQ(t->lstAsynFunc.Value("301"), "1");
  EXPECT_EQ(t->lstAsynFunc.Value("303"), "");
  EXPECT_EQ(Dict(t->lstDict2GT, "exchange_type,1"), "SH");
  EXPECT_EQ(Dict(t->lstDict2GT, "exchange_type,2"), "SZ");
  EXPECT_EQ(t->lstDict2KW.Count(), 0);
  EXPECT_EQ(t->lstFilterRec.Value("<301>"), "FID_BETA|=|0|");
  EXPECT_EQ(t->lstSPRule.Count(), 0);
}

TEST(LoadMappingFile, StoresFunctionNoItemsUpToTheFirstEmptyOneAndCutsThem) {
  auto t = LoadFixture("full.KWFront");
  struct Case {
    std::string key;
    int lastIndex;
    int item;
    std::string name, def;
  };
  // Each row checks one item, so a key may appear twice with the same lastIndex. Entry 503 shows
  // the widths: 31 characters of name and 15 of default remain. Item 1 of 502 and item 0 of 305
  // are not written by the loader, so they read as empty only because a new TFuncNoRec starts that
  // way. For 305 lastIndex is 0 although there is no item, so it takes the empty name to tell this
  // from a single item.
  const std::vector<Case> cases = {
      {"501", 10, 0, "<SP>f0", "0"},  // twelve items: 0 to 10 kept
      {"501", 10, 10, "f10", "10"},
      {"502", 0, 0, "a", "1"},  // a^1||b^2: the empty item 1 ends the scan
      {"502", 0, 1, "", ""},
      {"503", 1, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "123456789012345"},
      {"503", 1, 1, "x", "1"},      // a second "^" ends the default
      {"504", 0, 0, "700504", ""},  // the value ends at a second "="
      {"305", 0, 0, "", ""},        // empty value
  };
  for (const Case& c : cases) {
    const TFuncNoRec* rec = t->lstFuncNo.Get(c.key);
    ASSERT_NE(rec, nullptr) << c.key;
    EXPECT_EQ(rec->LastIndex, c.lastIndex) << c.key;
    // One side is a std::string, so the texts are compared; two char arrays would be compared by
    // address.
    EXPECT_EQ(rec->Items[c.item].Name, c.name) << c.key << " item " << c.item;
    EXPECT_EQ(rec->Items[c.item].Default, c.def) << c.key << " item " << c.item;
  }
  EXPECT_STREQ(t->lstFuncNo.Get("501")->Items[10].Name, "f10");
}

TEST(LoadMappingFile, KeepsTheFirstOfTwoFunctionNoEntriesAndLogsTheSecond) {
  // Must exist before the load, or the refused entry's log line would be missed.
  RequestLogCapture log;
  auto t = LoadFixture("full.KWFront");
  EXPECT_STREQ(t->lstFuncNo.Get("401")->Items[0].Name, "800001");
  const std::vector<std::string> texts = log.Texts();
  EXPECT_EQ(CountOf(texts, " 插入lstFuncNo失败：401"), 1);
  // One line in total: the repeated dictionary key in the same fixture is dropped without being
  // logged.
  EXPECT_EQ(texts.size(), 1u);
}

TEST(LoadMappingFile, KeysAreExactAndCaseSensitive) {
  auto t = LoadFixture("full.KWFront");
  // The fixture's key is in lower case, and a lookup with "<ELSE>" does not find it.
  EXPECT_NE(t->lstFuncNo.Get("306,<else>"), nullptr);
  EXPECT_EQ(t->lstFuncNo.Get("306,<ELSE>"), nullptr);
  EXPECT_EQ(Dict(t->lstDict2GT, "Exchange_type,1"), "(absent)");
}

TEST(LoadMappingFile, DictionariesKeepTheFirstShortValue) {
  auto t = LoadFixture("full.KWFront");
  EXPECT_EQ(Dict(t->lstDict2GT, "exchange_type,1"), "SH");  // a repeated key keeps its first value
  EXPECT_EQ(Dict(t->lstDict2GT, "market,2"), "SZ");         // SZ=ignored
  EXPECT_EQ(Dict(t->lstDict2GT, "status,已报"), "2");
  EXPECT_EQ(Dict(t->lstDict2KW, "status,2"), "已报");
  EXPECT_EQ(Dict(t->lstDict2KW, "FID_STATUS,FID_BS,0,1"), "BUY_NEW");

  // 70 characters against a width of 63: the first 63 are stored and the rest is dropped without
  // an error.
  MappingText text("[Dict2GT]\nlong,1=" + std::string(70, 'v') + "\n");
  auto cut = text.Load();
  EXPECT_EQ(Dict(cut->lstDict2GT, "long,1"), std::string(63, 'v'));
}

TEST(LoadMappingFile, KeepsWholeValuesOfNameValueSections) {
  auto t = LoadFixture("full.KWFront");
  EXPECT_EQ(t->lstFilterRec.Value("<401>"), "FID_ALPHA|POS|A,B|");
  EXPECT_EQ(t->lstFilterRec.Value("<402>"), "FID_ALPHA|NOT|stock_code|1");
  EXPECT_EQ(t->lstAsynFunc.Value("401"), "1");
  EXPECT_EQ(t->lstAsynFunc.Value("402"), "");
  // SPRule is sorted; its lookups ignore case.
  ASSERT_EQ(t->lstSPRule.Count(), 3);
  // The name itself contains "|" and ends at the first "=". In sorted order "401|c_sp=" precedes
  // "401|c_spex=" because "=" sorts before "e".
  EXPECT_EQ(t->lstSPRule.Line(0), "401|c_sp=FID_BETA,100|#BIG|#SMALL|1");
  EXPECT_EQ(t->lstSPRule.Line(1), "401|c_spex=entrust_bs,1/2|#B|#?|");
  EXPECT_EQ(t->lstSPRule.Line(2), "402|c_sp=FID_BS,1|#BUY|#SELL|");
  EXPECT_EQ(t->lstSPRule.Value("401|C_SPEX"), "entrust_bs,1/2|#B|#?|");
}

TEST(LoadMappingFile, FixtureCarriesItsVersion) {
  EXPECT_EQ(GetFileVersionText(test_request::Fixture("full.KWFront")), "v2.3.1-full");
}

TEST(LoadMappingFile, MissingOrJunkFileLeavesTablesEmptyWithoutFailing) {
  MappingCaches c;
  MappingTables missing;
  missing.exeFolder = ::testing::TempDir() + "no_such_folder_mapreq/";
  // A set fileName is used as it stands, so the folder has to be repeated in it.
  missing.fileName = missing.exeFolder + "i_zelk_asyn.KWFront";
  LoadMappingFile(missing, c);
  EXPECT_EQ(missing.lstFuncNo.Count(), 0);
  EXPECT_EQ(missing.lstAsynFunc.Count(), 0);
  // A missing file acts like a missing section: both readers return nullptr and do not throw.
  EXPECT_EQ(GetFieldList(missing, c, 301, "700001", false), nullptr);
  EXPECT_EQ(GetAnswerFieldList(missing, c, "700001"), nullptr);

  // The length is given because the literal begins with a zero byte, which would otherwise end the
  // text at once.
  std::string junk =
      std::string("\x00\x01\xFF\xFE", 4) + "[FunctionNo\n[FunctionNo]\nno equals sign\n=700001\n";
  junk += std::string(5000, '|') + "=" + std::string(5000, '^') + "\n";
  junk += "[Dict2GT\n]\n[RequestFields_1_2]\n||||=||||||||||\n\x81=\x81\x7C\xFE\n";
  MappingText text(junk);
  auto t = text.Load();
  const TFieldMapList* list = GetFieldList(*t, c, 1, "2", false);
  ASSERT_NE(list, nullptr);
  // The line of bars splits into empty texts only, yet it still makes a record; the line after it
  // is the second.
  EXPECT_EQ(list->size(), 2u);
}

TEST(GetFieldList, ReadsRequestEntriesTrimmedAndCut) {
  MappingCaches c;
  auto t = LoadFixture("full.KWFront");
  const TFieldMapList* list = GetFieldList(*t, c, 401, "800001", false);
  ASSERT_NE(list, nullptr);
  // ASSERT rather than EXPECT, since the rows below index up to 19 and must not run past a shorter
  // list.
  ASSERT_EQ(list->size(), 20u);
  struct Case {
    size_t index;
    std::string name;
    int32_t code;
    std::string type, rule, def, dic, notNull, comStr;
  };
  // Row 5 keeps the "=" signs inside its rule, because field-map values are split at "|" alone and
  // do not pass through MappingShortValue. Row 10 shows that commas do not split either. In row 17
  // the code is 0 while the type "x" is kept as text, and the name in row 19 is cut to 63
  // characters.
  const std::vector<Case> cases = {
      {0, "FID_CONST", 9201, "3", "", "0", "", "1", ""},
      {5, "FID_SELECT", 9206, "3", "<SELECT>1=stock_code,2=bond_code", "NONE", "exchange_type", "",
       ""},
      {10, "FID_COND", 9211, "3", "1,stock_code,bond_code", "0,X", "", "", "0,"},
      {17, "FID_NOCODE", 0, "x", "stock_code", "", "", "", ""},
      {18, "FID_PADDED", 9218, "1", "stock_code", "0", "", "", ""},
      {19, "FID_THIS_NAME_IS_LONGER_THAN_SIXTY_THREE_CHARACTERS_AND_THEREFO", 9219, "3",
       "stock_code", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const TFieldMapRec& r = (*list)[c.index];
    EXPECT_EQ(r.sFieldName, c.name) << c.index;
    EXPECT_EQ(r.iFieldCode, c.code) << c.index;
    EXPECT_EQ(r.sType, c.type) << c.index;
    EXPECT_EQ(r.sKWField, c.rule) << c.index;
    EXPECT_EQ(r.sDefaultValue, c.def) << c.index;
    EXPECT_EQ(r.sDic, c.dic) << c.index;
    EXPECT_EQ(r.sNotNull, c.notNull) << c.index;
    EXPECT_EQ(r.sComStr, c.comStr) << c.index;
  }
}

TEST(GetFieldList, CutsEveryItemToItsWidth) {
  MappingCaches c;
  // Longer than every width checked below. The value holds six items, one more than is read, and
  // the code 12345678901 exceeds the 32-bit maximum of 2147483647.
  const std::string x(200, 'x');
  MappingText text("[AnswerFields_9_9]\n" + x + "|12345678901|" + x + "=" + x + "|" + x + "|" + x +
                   "|" + x + "|" + x + "|" + x + "\n");
  auto t = text.Load();
  const TFieldMapList* list = GetFieldList(*t, c, 9, "9", true);
  ASSERT_NE(list, nullptr);
  const TFieldMapRec& r = list->front();
  EXPECT_EQ(std::string(r.sFieldName), std::string(63, 'x'));
  EXPECT_EQ(r.iFieldCode, 0);  // does not fit 32 bits
  EXPECT_EQ(std::string(r.sType), std::string(7, 'x'));
  EXPECT_EQ(std::string(r.sKWField), std::string(63, 'x'));
  EXPECT_EQ(std::string(r.sDefaultValue), std::string(63, 'x'));
  EXPECT_EQ(std::string(r.sDic), std::string(63, 'x'));
  EXPECT_EQ(std::string(r.sNotNull), std::string(128, 'x'));
  EXPECT_EQ(std::string(r.sComStr), std::string(63, 'x'));
}

TEST(GetFieldList, NamesTheSectionByFlagAndServesItFromTheCache) {
  MappingCaches c;
  MappingText text(
      "[RequestFields_302_700001]\nFID_A|1|3=a||||\n"
      "[AnswerFields_302_700001]\ncol=2|a|||\ncol2=2|b|||\n");
  auto t = text.Load();
  // Number and id are the same in both calls, so only the flag picks the section.
  const TFieldMapList* request = GetFieldList(*t, c, 302, "700001", false);
  const TFieldMapList* answer = GetFieldList(*t, c, 302, "700001", true);
  ASSERT_NE(request, nullptr);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(request->size(), 1u);
  EXPECT_EQ(answer->size(), 2u);
  EXPECT_STREQ(answer->back().sFieldName, "col2");

  // The section is already in the cache, so this edit must not show: the same pointer comes back
  // and still holds one entry.
  text.Write("[RequestFields_302_700001]\nFID_OTHER|1|3=a||||\nFID_B|2|3=b||||\n");
  EXPECT_EQ(GetFieldList(*t, c, 302, "700001", false), request);
  EXPECT_EQ(request->size(), 1u);
  EXPECT_EQ(CachedFieldLists(c), 2);
}

TEST(GetFieldList, ReadsAMissingOrEmptySectionAgainOnEveryCall) {
  MappingCaches c;
  MappingText text("[RequestFields_401_800002]\n");
  auto t = text.Load();
  // 800002 has a header without entries and 800003 has no header; both give nullptr and neither is
  // stored.
  EXPECT_EQ(GetFieldList(*t, c, 401, "800002", false), nullptr);
  EXPECT_EQ(GetFieldList(*t, c, 401, "800003", false), nullptr);
  EXPECT_EQ(CachedFieldLists(c), 0);

  // The longer text changes the file's size, so it is parsed again, and as the earlier miss was
  // not stored the new section is found.
  text.Write("[RequestFields_401_800003]\nFID_A|1|3=a||||\n");
  const TFieldMapList* now = GetFieldList(*t, c, 401, "800003", false);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->size(), 1u);
}

// Sections read on first use come from the last parse of the file while its size and time
// stay as they were; an edit that changes either is seen by the next first-use read.
TEST(GetFieldList, ParsesTheFileAgainOnlyWhenItsSizeOrTimeChanged) {
  MappingCaches c;
  namespace fs = std::filesystem;
  // Sections 1_2 to 1_4 and AnswerFieldList_7 each hold one field named n.
  auto text = [](const std::string& n) {
    // FID_B, FID_C and FID_D are equally long, so swapping them keeps the file size; FID_EE adds
    // one character in each of four places. Each step below reads a section not asked for before,
    // because a cached map would hide which parse was used.
    std::string s = "[RequestFields_1_1]\nFID_A|1|3=a||||\n[AnswerFieldList_7]\n" + n + "=3|1\n";
    for (const char* id : {"2", "3", "4"})
      s += "[RequestFields_1_" + std::string(id) + "]\n" + n + "|1|3=x||||\n";
    return s;
  };
  MappingText file(text("FID_B"));
  // Whole seconds: the Windows runtime sets file times to the second.
  const fs::file_time_type old =
      std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file.Path())) -
      std::chrono::hours(1);
  // An hour back, so that the first parse is not too close to the file's time; the next test
  // covers that case.
  fs::last_write_time(file.Path(), old);
  auto t = file.Load();
  // This call makes c parse the file for the first time, with FID_B in it. The section it asks for
  // is not used again.
  ASSERT_NE(GetFieldList(*t, c, 1, "1", false), nullptr);

  // Rewritten with the same size and time: what the last parse saw is served.
  file.Write(text("FID_C"));
  // Set after the write, which itself moves the time.
  fs::last_write_time(file.Path(), old);
  ASSERT_NE(GetFieldList(*t, c, 1, "2", false), nullptr);
  EXPECT_STREQ(GetFieldList(*t, c, 1, "2", false)->front().sFieldName, "FID_B");
  // The answer field list comes from the same parse as the field maps, so it shows FID_B too.
  ASSERT_NE(GetAnswerFieldList(*t, c, "7"), nullptr);
  EXPECT_EQ(GetAnswerFieldList(*t, c, "7")->front().sName, "FID_B");

  // A new time alone, then a new size alone, are seen.
  file.Write(text("FID_D"));
  // The size is unchanged and the time differs by one second, which a clock of whole seconds can
  // still express.
  fs::last_write_time(file.Path(), old + std::chrono::seconds(1));
  ASSERT_NE(GetFieldList(*t, c, 1, "3", false), nullptr);
  EXPECT_STREQ(GetFieldList(*t, c, 1, "3", false)->front().sFieldName, "FID_D");
  file.Write(text("FID_EE"));
  // The time is the one of the last parse again, so only the size tells the two texts apart.
  fs::last_write_time(file.Path(), old + std::chrono::seconds(1));
  ASSERT_NE(GetFieldList(*t, c, 1, "4", false), nullptr);
  EXPECT_STREQ(GetFieldList(*t, c, 1, "4", false)->front().sFieldName, "FID_EE");
}

// A file whose time is close to the moment it was parsed may be rewritten within the same
// tick of the file system's clock, keeping size and time: such a parse is not relied on.
TEST(GetFieldList, AFileParsedJustAfterItsLastWriteIsParsedAgain) {
  MappingCaches c;
  namespace fs = std::filesystem;
  MappingText file("[RequestFields_1_1]\nFID_A|1|3=a||||\n[RequestFields_1_2]\nFID_B|1|3=b||||\n");
  // Rounded down to a whole second so that the same time can be set again after the rewrite.
  // Unlike in the test before, it is not moved back, so the parse follows closely on it.
  const fs::file_time_type written =
      std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file.Path()));
  fs::last_write_time(file.Path(), written);
  auto t = file.Load();
  ASSERT_NE(GetFieldList(*t, c, 1, "1", false), nullptr);
  // FID_C and rule c replace FID_B and rule b, so size and time both match the first parse. The
  // new name can appear only if the file was parsed again regardless.
  file.Write("[RequestFields_1_1]\nFID_A|1|3=a||||\n[RequestFields_1_2]\nFID_C|1|3=c||||\n");
  fs::last_write_time(file.Path(), written);
  ASSERT_NE(GetFieldList(*t, c, 1, "2", false), nullptr);
  EXPECT_STREQ(GetFieldList(*t, c, 1, "2", false)->front().sFieldName, "FID_C");
}

TEST(GetFieldList, ThreadsMissingTogetherGetOneCompleteList) {
  MappingCaches c;
  auto t = LoadFixture("full.KWFront");
  std::vector<const TFieldMapList*> seen(4);
  std::vector<std::thread> threads;
  // Even threads ask for the request section and odd ones for the answer section, all through the
  // same caches. Each writes its own element, which is read only after the joins.
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = GetFieldList(*t, c, 401, "800001", i % 2 == 1); });
  for (std::thread& th : threads) th.join();
  for (size_t i = 0; i < seen.size(); ++i) {
    ASSERT_NE(seen[i], nullptr);
    // Threads 2 and 3 must hold the very pointers of threads 0 and 1. This has to be true whether
    // or not they overlapped, since a thread that loses the insertion returns the stored map.
    EXPECT_EQ(seen[i], seen[i % 2]);
  }
  EXPECT_EQ(seen[0]->size(), 20u);
  // Two sections make two entries, however many threads built a map.
  EXPECT_EQ(CachedFieldLists(c), 2);
}

TEST(GetAnswerFieldList, ReadsNameTypeAndCodeOfTheShortValue) {
  MappingCaches c;
  auto t = LoadFixture("full.KWFront");
  const TAnswerFieldList* list = GetAnswerFieldList(*t, c, "800001");
  ASSERT_NE(list, nullptr);
  struct Case {
    std::string name, type, code;
  };
  // In file order, as the list is compared by index. The type of FID_STATUS is empty but its code
  // is still read, so an empty item does not end the entry as it does in a FunctionNo value.
  const std::vector<Case> expected = {{"FID_ALPHA", "3", "9105"},
                                      {"FID_BETA", "1", "9106"},
                                      {"FID_PRICE", "2", "9107"},  // item 2 ignored
                                      {"FID_STATUS", "", "9108"},  // ends at the second "="
                                      {"FID_BS", "x", "9109"}};    // trimmed
  ASSERT_EQ(list->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*list)[i].sName, expected[i].name) << i;
    EXPECT_EQ((*list)[i].sType, expected[i].type) << i;
    EXPECT_EQ((*list)[i].sCode, expected[i].code) << i;
  }
  // The second call returns the stored list itself, not an equal copy.
  EXPECT_EQ(GetAnswerFieldList(*t, c, "800001"), list);
}

TEST(GetAnswerFieldList, RemembersAMissingSection) {
  MappingCaches c;
  MappingText text("[AnswerFieldList_1]\nFID_A=3|1\n");
  auto t = text.Load();
  EXPECT_EQ(GetAnswerFieldList(*t, c, "2"), nullptr);
  // The section exists from here on, but the miss stored by the first call still answers.
  // GetFieldList would find it.
  text.Write("[AnswerFieldList_2]\nFID_A=3|1\n");
  EXPECT_EQ(GetAnswerFieldList(*t, c, "2"), nullptr);
  EXPECT_EQ(CachedAnswerFieldLists(c), 1);
}

TEST(GetAnswerFieldList, CutsLongItems) {
  MappingCaches c;
  // 300 characters against kAnswerFieldWidth: name, type and code are each cut to 128.
  const std::string x(300, 'x');
  MappingText text("[AnswerFieldList_1]\n" + x + "=" + x + "|" + x + "\n");
  auto t = text.Load();
  const TAnswerFieldList* list = GetAnswerFieldList(*t, c, "1");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->front().sName, std::string(128, 'x'));
  EXPECT_EQ(list->front().sType, std::string(128, 'x'));
  EXPECT_EQ(list->front().sCode, std::string(128, 'x'));
}

TEST(Mapping, HoldsTheTablesOfTheLoadedLibrary) {
  const MappingTables* before = Mapping();
  MappingTables t;
  // SetMapping keeps the address, not a copy, as the next line shows. The earlier pointer
  // therefore has to be put back before t goes out of scope, and EXPECT is used so that this
  // happens even when the comparison fails.
  SetMapping(&t);
  EXPECT_EQ(Mapping(), &t);
  SetMapping(before);
}

}  // namespace
}  // namespace zelk
