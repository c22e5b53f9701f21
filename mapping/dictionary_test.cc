/*
 * Runs both dictionary conversions against a shared mapping fixture and small inline mapping
 * texts, with requests and answers built as packs. Tables of cases cover the order of the
 * fallbacks, and log captures check which failed reads are reported and which end the conversion.
 * The last test calls one conversion from several threads over a single table.
 */
#include "mapping/dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "mapping/test_request.h"

namespace zelk {
namespace {

using test_request::ErrorOf;
using test_request::Fields;
using test_request::LoadFixture;
using test_request::MappingText;
using test_request::Request;
using test_request::RequestLogCapture;

struct Case {
  std::string dic, value;
  Fields request;
  std::string expected;  // the translation, or the error text
};

// Returns the error text in place of the translation, so one expected column can hold either
// outcome. ErrorOf's "(no error)" marks a conversion that returned normally.
std::string ToGt(const MappingTables& t, const Case& c) {
  Request request(c.request);
  std::string r;
  const std::string error = ErrorOf([&] { r = DictConvert2Gt(t, *request, c.dic, c.value); });
  return error == "(no error)" ? r : error;
}

// A request (or answer) pack with columns but no row: reading a field of it fails.
class EmptyPack {
 public:
  // The pack is local to the constructor, so the reader is opened as an owning one and stays
  // usable afterwards. The column count given to BeginData has to match the names added after it.
  explicit EmptyPack(const std::vector<std::string>& columns) : reader_(true) {
    TPack pack(true);
    pack.Section(0).BeginData(static_cast<int32_t>(columns.size()), 0);
    for (const std::string& c : columns) pack.Section(0).AddName(c);
    reader_.Open(static_cast<const char*>(pack.Buffer()), pack.Position());
  }
  TUnpack& operator*() { return reader_; }

 private:
  TUnpack reader_;
};

// Searching backwards from position 0 can match only at the start. The tests compare prefixes
// because the rest of the message comes from the exception.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The bs rows walk down the fallbacks. With stock_code filled, FieldValue wins although entrust_bs
// is 1; without it the key bs,5,1 gives SH5; with stock_code empty and entrust_bs 2, only the
// default is left.
TEST(DictConvert2Gt, TranslatesThroughEntryFieldValueAddDicFieldAndDefault) {
  auto t = LoadFixture("full.KWFront");
  const std::vector<Case> cases = {
      {"exchange_type", "1", {}, "SH"},
      {"exchange_type", "3", {}, "未经转化的数据字典:exchange_type,3"},
      {"market", "8", {}, ""},       // NULL
      {"market", "7", {}, ""},       // NIL
      {"market", "9", {}, "error"},  // for the request rule to refuse
      {"Market", "1", {}, "未经转化的数据字典:Market,1"},
      // bs: FieldValue=stock_code, AddDicField=entrust_bs, bs,5,1=SH5, default=DEF.
      {"bs", "5", {{"stock_code", "600000"}, {"entrust_bs", "1"}}, "600000"},
      {"bs", "5", {{"entrust_bs", "1"}}, "SH5"},
      {"bs", "5", {{"stock_code", ""}, {"entrust_bs", "2"}}, "DEF"},
      {"bs", "5", {}, "DEF"},
      {"status", "已报", {}, "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToGt(*t, c), c.expected) << c.dic << "," << c.value;
}

// Value 3 has no entry, but the default is found as the text NULL, so the error is not raised and
// the result becomes empty. Value 1 never gets as far as the default.
TEST(DictConvert2Gt, DefaultNullTurnsAnyValueEmpty) {
  MappingText text("[Dict2GT]\nexchange_type,1=SH\nexchange_type,default=NULL\n");
  auto t = text.Load();
  EXPECT_EQ(ToGt(*t, {"exchange_type", "3", {}, ""}), "");
  EXPECT_EQ(ToGt(*t, {"exchange_type", "1", {}, ""}), "SH");
}

TEST(DictConvert2Gt, LogsFailedFieldReadsAndGivesEmptyOrTheDefault) {
  auto t = LoadFixture("full.KWFront");
  // This dictionary has no FieldValue, so the failing read happens in the AddDicField step. With
  // bs the conversion would already have ended at FieldValue.
  MappingText text("[Dict2GT]\nd,AddDicField=entrust_bs\nd,default=DEF\n");
  auto add = text.Load();
  EmptyPack noRow({"stock_code", "entrust_bs"});
  // Starts after both tables are loaded, so the exact count below covers the two conversions only.
  RequestLogCapture log;
  // FieldValue failing ends the conversion with an empty value, the default unused.
  EXPECT_EQ(DictConvert2Gt(*t, *noRow, "bs", "5"), "");
  EXPECT_EQ(DictConvert2Gt(*add, *noRow, "d", "5"), "DEF");
  const std::vector<std::string> texts = log.Texts();
  // Stops the test on a wrong count, since the next lines index both texts.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(StartsWith(texts[0], "DictConvert2Gt 异常:")) << texts[0];
  EXPECT_TRUE(StartsWith(texts[1], "DictConvert2Gt,AddDicField异常:")) << texts[1];
}

TEST(DictConvert2KW, TranslatesAndNeverFails) {
  auto t = LoadFixture("full.KWFront");
  Request answer({{"FID_STATUS_TEXT", "Txt"}, {"FID_MARKET", "A"}});
  Request bare({{"other", "x"}});
  Request front({{"entrust_bs", "1"}});
  struct KwCase {
    // Pointers to the packs above, which have to outlive the table; only request may be null.
    TUnpack* answer;
    TUnpack* request;
    std::string dic, value, expected;
  };
  // The rows for value 7 use the bare answer because FID_STATUS_TEXT would otherwise supply the
  // result before AddDicField is tried. A dictionary named by two columns needs no special
  // handling: its name and the joined values form the plain key FID_STATUS,FID_BS,0,1.
  const std::vector<KwCase> cases = {
      {&*answer, &*front, "status", "0", "NEW"},
      {&*answer, &*front, "status", "N", "NULL"},   // kept as the four letters
      {&*answer, &*front, "status", "5", "Txt"},    // FieldValue from the answer row
      {&*bare, &*front, "status", "7", "X"},        // 2#entrust_bs from the front request
      {&*bare, nullptr, "status", "7", "UNKNOWN"},  // no front request: x is empty
      {&*bare, &*front, "status", "5", "UNKNOWN"},
      {&*answer, &*front, "market", "1", "SH"},  // AddDicField read in the answer row
      {&*bare, &*front, "market", "1", ""},      // column absent, no default
      {&*answer, &*front, "nothing", "1", ""},
      {&*bare, &*front, "FID_STATUS,FID_BS", "0,1", "BUY_NEW"},
      {&*bare, &*front, "status", "2", "已报"},
  };
  for (const KwCase& c : cases)
    EXPECT_EQ(DictConvert2KW(*t, *c.answer, c.dic, c.value, c.request), c.expected)
        << c.dic << "," << c.value;
}

TEST(DictConvert2KW, LogsEveryAddDicFieldUseAndEveryFailedRead) {
  auto t = LoadFixture("full.KWFront");
  MappingText text("[Dict2KW]\nd,AddDicField=1#FID_X\nd,7,y=Z\n");
  auto one = text.Load();
  Request bare({{"other", "x"}});
  // The padding shows that the column is trimmed before it joins the key: " y " has to find d,7,y.
  Request withX({{"FID_X", " y "}});
  Request front({{"entrust_bs", "1"}});
  RequestLogCapture log;
  // Logs twice: the FieldValue column is absent from this answer, then AddDicField finds
  // status,7,1.
  EXPECT_EQ(DictConvert2KW(*t, *bare, "status", "7", &*front), "X");
  EXPECT_EQ(DictConvert2KW(*t, *bare, "market", "1", &*front), "");
  EXPECT_EQ(DictConvert2KW(*one, *withX, "d", "7", &*front), "Z");  // 1#: the answer row
  // A direct hit reads no column and adds nothing to the log, so four calls leave four texts.
  EXPECT_EQ(DictConvert2KW(*t, *bare, "status", "0", &*front), "NEW");
  const std::vector<std::string> texts = log.Texts();
  const std::vector<std::string> expected = {
      "DictConvert2KW:找不到列 FID_STATUS_TEXT",
      "DictConvert2KW,AddDicField:status,7,1=X",
      "DictConvert2KW,AddDicField异常:找不到列 FID_MARKET",
      "DictConvert2KW,AddDicField:d,7,y=Z",
  };
  EXPECT_EQ(texts, expected);
}

TEST(DictConvert2KW, ConversionsOfManyThreadsShareTheTable) {
  auto t = LoadFixture("full.KWFront");
  std::vector<std::thread> threads;
  // Sized before the threads start, so the vector does not move while each thread writes its own
  // element.
  std::vector<std::string> results(4);
  for (size_t i = 0; i < results.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, i] {
      Request answer({{"FID_MARKET", "A"}});
      for (int k = 0; k < 50; ++k) results[i] = DictConvert2KW(*t, *answer, "market", "1", nullptr);
    });
  }
  // Joining first makes the results complete before they are read, and a thread still joinable at
  // destruction would terminate the process.
  for (std::thread& th : threads) th.join();
  for (const std::string& r : results) EXPECT_EQ(r, "SH");
}

}  // namespace
}  // namespace zelk
