// The example front machine of front/ end to end: its mapping file, settings and counter
// scenario in a front machine's folder, the requests of its demo session sent through
// UniEntry in file order, and those of its asynchronous round submitted through
// UnAsynEntryEx and collected through ExecThreadFuncEx, so that the example cannot drift from
// what the library does.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pack/unpack.h"
#include "testing/front_machine.h"
#include "tools/request_line.h"

namespace zelk::testkit {
namespace {

// The name is appended as is, so ZELK_FRONT_EXAMPLES must end with a path separator.
std::string Example(const std::string& name) {
  return ReadFileBytes(std::string(ZELK_FRONT_EXAMPLES) + name);
}

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// Counts matches that do not overlap, because the search resumes behind each match: "aa" occurs
// twice in "aaaa". An empty what would match without advancing and loop forever, so callers must
// pass some text.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

// One request of the session, its answer and what the counter received for it.
struct Step {
  host_tool::FrontRequest request;
  Answer answer;
  // Holds the calls of this request alone, since the fixture clears the journal before sending
  // each one.
  std::string journal;
};

// One request of the asynchronous round and what ExecThreadFuncEx delivered for it.
struct Delivered {
  host_tool::FrontRequest request;
  std::string message;  // stays in place until its answer comes: its address pairs them
  int times = 0;        // deliveries
  // Stays -1 when nothing was delivered, which no message size can equal.
  int reqDataLen = -1;
  int errNo = 0;
  Answer answer;
};

// Turns a delivered buffer into an Answer holding its own copy, because RunRound hands the same
// buffer to the next poll. Only section 0 is read, and the field a.result is not set here.
Answer ReadAnswer(const char* bytes, int len) {
  Answer a;
  a.bytes.assign(bytes, static_cast<size_t>(len));
  // An empty delivery gives an answer without columns or rows, and the unpacker is never opened on
  // it.
  if (a.bytes.empty()) return a;
  TUnpack u(true);
  u.Open(a.bytes.data(), len);
  TUnpackSection& s = u.Section(0);
  for (int c = 0; c < s.Cols(); ++c) a.columns.push_back(s.Name(c).AsString());
  // Either limit ends the loop: the end of the section, or as many rows as the section announces.
  for (s.First(); !s.Eof() && static_cast<int>(a.rows.size()) < s.Rows(); s.Next()) {
    std::vector<std::string> row;
    for (const std::string& c : a.columns) row.push_back(s.FindField(c).AsString());
    a.rows.push_back(row);
  }
  return a;
}

// Submits every request, then polls until each has ended or 20 s have passed (the counter
// answers at once); "" when the round ran, else what went wrong.
std::string RunRound(FrontMachine& m, int conn, std::vector<Delivered>& round) {
  const LibraryExports& x = m.Exports();
  if (!x.UnAsynEntryEx || !x.ExecThreadFuncEx) return "the library lacks the asynchronous exports";
  // Maps the address of each message's bytes to its entry in round. Both addresses must hold until
  // the function returns, so round may not grow and no message may be reassigned after its
  // submission.
  std::map<const void*, Delivered*> byAddress;
  for (size_t i = 0; i < round.size(); ++i) {
    Delivered& d = round[i];
    d.message = host_tool::BuildRequestMessage(host_tool::BuildRequestPack(d.request),
                                               static_cast<int32_t>(i + 1));
    // Taken only once the message is stored in d, since moving a short string can change the
    // address of its bytes. The library is given this same address through &d.message[0].
    byAddress[d.message.data()] = &d;
    char errText[256] = {};
    char* errBuf = errText;
    int r = x.UnAsynEntryEx(conn, d.request.function, &d.message[0],
                            static_cast<int>(d.message.size()), &errBuf, 0, 0);
    // The first refusal ends the round. Requests accepted before it are not collected, but their
    // messages live on in the caller's vector.
    if (r != 0) return "line " + std::to_string(d.request.line) + ": result " + std::to_string(r);
  }
  int size = 4096;
  // Comes from malloc because ExecThreadFuncEx receives the address of the pointer and may put
  // another buffer there. The loops carry on with whatever pointer comes back, and the free at the
  // end releases the last one.
  char* buf = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  size_t ended = 0;
  // A steady clock keeps the limit at 20 s even if the system time is changed during the round.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ended < round.size() && std::chrono::steady_clock::now() < deadline) {
    void* reqData = nullptr;
    // len goes in as the buffer's capacity and comes back as the answer's length, so it has to be
    // set again from size before each poll.
    int reqDataLen = 0, errNo = 0, len = size, pending = 0;
    // A result other than 0 means that nothing was delivered this time; the short sleep keeps the
    // wait from spinning.
    if (x.ExecThreadFuncEx(0, &reqData, &buf, &reqDataLen, &errNo, &len, &pending) != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // The capacity only grows: after an answer of 300 bytes it is still 4096, after one of 9000 it
    // becomes 9000.
    size = std::max(size, len);
    auto it = byAddress.find(reqData);
    // A delivery with an unknown address counts for no request, so it cannot make the round look
    // complete.
    if (it == byAddress.end()) continue;
    Delivered& d = *it->second;
    // Only the first delivery of a request raises ended. A repeat raises times alone, so it cannot
    // stand in for a request that is still unanswered.
    if (d.times++ == 0) ++ended;
    d.reqDataLen = reqDataLen;
    d.errNo = errNo;
    d.answer = ReadAnswer(buf, len);
  }
  // Anything delivered twice comes right behind the first.
  for (int i = 0; i < 50; ++i) {
    // These polls do not sleep and take only the count, so the answer stored by the loop above
    // stays as it was.
    void* reqData = nullptr;
    int reqDataLen = 0, errNo = 0, len = size, pending = 0;
    if (x.ExecThreadFuncEx(0, &reqData, &buf, &reqDataLen, &errNo, &len, &pending) == 0) {
      size = std::max(size, len);
      if (byAddress.count(reqData)) ++byAddress[reqData]->times;
    }
  }
  std::free(buf);
  return ended == round.size() ? "" : "not every request of the round ended within 20 s";
}

// The answer row whose column holds value.
const std::vector<std::string>* RowWhere(const Answer& a, const std::string& column,
                                         const std::string& value) {
  // The first match wins. The pointer refers into a.rows, so it is valid only while that answer
  // exists unchanged.
  for (size_t r = 0; r < a.rows.size(); ++r)
    if (a.Value(static_cast<int>(r), column) == value) return &a.rows[r];
  return nullptr;
}

// row must belong to a, because the column's index in a is used to read it. A missing column
// yields a text naming it, so the caller's comparison fails with a readable reason, while a row
// shorter than the header makes at() throw.
std::string Cell(const Answer& a, const std::vector<std::string>& row, const std::string& column) {
  for (size_t c = 0; c < a.columns.size(); ++c)
    if (a.columns[c] == column) return row.at(c);
  return "(no column " + column + ")";
}

// The session runs once; every test looks at a part of it.
class DemoE2E : public ::testing::Test {
 protected:
  // Runs before the first test and only records outcomes in the static members; SetUp and the
  // tests judge them. The session goes first, one request at a time, then the asynchronous round
  // on the same connection.
  static void SetUpTestSuite() {
    machine_ = std::make_unique<FrontMachine>();
    FrontMachine& m = *machine_;
    m.SetMapping(Example("i_zelk_asyn.KWFront"));
    m.SetSettings(Example("zelkasyn.ini"));
    m.SetScenario(Example("FixApi.scenario"));
    m.ClearLogs();
    // Leaving here keeps conn_ at -1, which SetUp reports for each test.
    if (!m.Load()) return;
    conn_ = m.AddConnect("127.0.0.1", 9100, "8888", "32");  // as scripts/demo.sh runs zelk-host

    std::vector<host_tool::FrontRequest> requests;
    parseError_ = host_tool::ParseRequestFile(Example("demo.requests"), requests);
    for (const host_tool::FrontRequest& r : requests) {
      Step s;
      s.request = r;
      // Clearing per request lets a test tell which request caused a login or another counter
      // call.
      m.ClearJournal();
      s.answer = m.UniEntryRaw(r.function, conn_, host_tool::BuildRequestPack(r));
      s.journal = m.Journal();
      steps_.push_back(s);
    }

    std::vector<host_tool::FrontRequest> asyncRequests;
    // Appended to the first file's error, so that a fault in either file stops the tests in SetUp.
    parseError_ += host_tool::ParseRequestFile(Example("async.requests"), asyncRequests);
    for (const host_tool::FrontRequest& r : asyncRequests) {
      // The message stays empty here. RunRound fills it once round_ is complete, as a later
      // push_back could move the entries and change the addresses that pair answers with requests.
      Delivered d;
      d.request = r;
      round_.push_back(d);
    }
    m.ClearJournal();
    roundError_ = RunRound(m, conn_, round_);
    roundJournal_ = m.Journal();
    // Read last, so it covers everything from loading the library through the session to the end
    // of the round.
    log_ = m.LogText();
  }

  static void TearDownTestSuite() {
    // The machine goes first, so the messages in round_ outlive the machine they were submitted
    // through.
    machine_.reset();
    steps_.clear();
    round_.clear();
  }

  // A failed ASSERT in SetUp makes googletest skip the test body, so the tests may rely on a
  // connection and on parsed request files.
  void SetUp() override {
    ASSERT_GE(conn_, 0) << "the library did not load or connect";
    ASSERT_EQ(parseError_, "");
  }

  // The n-th request (from 0) of the session with this front function.
  static const Step& Nth(int function, int n) {
    // n drops only on requests with the wanted function. Nth(403, 1) passes the first 403 while n
    // goes from 1 to 0, then returns the second, whatever requests lie between them.
    for (const Step& s : steps_)
      if (s.request.function == function && n-- == 0) return s;
    // An empty step that outlives the call, so a reference can be returned after the failure is
    // noted. ADD_FAILURE does not stop the test, and the caller goes on with an answer without
    // rows.
    static const Step none;
    ADD_FAILURE() << "demo.requests lacks request " << n << " of function " << function;
    return none;
  }

  // The request of the asynchronous round with this front function.
  static const Delivered& InRound(int function) {
    // Returns the first match, which is enough while the round has each function once: 403, 302,
    // 401 and 716.
    for (const Delivered& d : round_)
      if (d.request.function == function) return d;
    static const Delivered none;
    ADD_FAILURE() << "async.requests lacks function " << function;
    return none;
  }

  // Static because googletest builds a new fixture object for each test, while the session's
  // results must be shared by them all.
  static std::unique_ptr<FrontMachine> machine_;
  static std::vector<Step> steps_;
  static std::vector<Delivered> round_;
  static std::string parseError_;
  static std::string roundError_;
  static std::string roundJournal_;
  static std::string log_;
  static int conn_;
};

std::unique_ptr<FrontMachine> DemoE2E::machine_;
std::vector<Step> DemoE2E::steps_;
std::vector<Delivered> DemoE2E::round_;
std::string DemoE2E::parseError_;
std::string DemoE2E::roundError_;
std::string DemoE2E::roundJournal_;
std::string DemoE2E::log_;
int DemoE2E::conn_ = -1;

TEST_F(DemoE2E, EveryRequestOfTheSessionSucceeds) {
  // Without this check an empty session would pass, since the loop below would have nothing to
  // test.
  ASSERT_FALSE(steps_.empty());
  for (const Step& s : steps_) {
    EXPECT_EQ(s.answer.result, 0) << "line " << s.request.line << ": " << s.request.text;
    EXPECT_FALSE(s.answer.rows.empty()) << "line " << s.request.line << ": " << s.request.text;
  }
}

TEST_F(DemoE2E, ExplicitLoginAcceptsTheEncipheredPasswordAndLeavesNoToken) {
  const Step& login = Nth(200, 0);
  ASSERT_EQ(login.answer.rows.size(), 1u);
  EXPECT_EQ(login.answer.Value(0, "error_no"), "0");
  EXPECT_EQ(login.answer.Value(0, "error_info"), "登录成功");
  // Journal fragments such as this one start at a comma, which leaves out the arguments before it,
  // and end with the call's result.
  EXPECT_EQ(Count(login.journal, ", 610301) -> 1"), 1) << login.journal;

  // The first query logs in again, since the explicit login kept no token; the next ones not.
  EXPECT_EQ(Count(Nth(403, 0).journal, ", 610301) -> 1"), 1);
  // Holds only because the session runs in file order on one connection: the login made for the
  // first query serves the later requests.
  EXPECT_EQ(Count(Nth(403, 1).journal, ", 610301) -> 1"), 0);
  EXPECT_EQ(Count(Nth(302, 0).journal, ", 610301) -> 1"), 0);
}

TEST_F(DemoE2E, PositionsComeInPagesWithTheNextPositionInTheAnswer) {
  const Step& first = Nth(403, 0);
  const Step& second = Nth(403, 1);
  ASSERT_EQ(first.answer.rows.size(), 20u);   // a full page of request_num=20
  ASSERT_EQ(second.answer.rows.size(), 10u);  // the 11 remaining lines but the sold-out one
  for (int r = 0; r < 20; ++r) EXPECT_EQ(first.answer.Value(r, "position_str"), "2") << r;
  for (int r = 0; r < 10; ++r) EXPECT_EQ(second.answer.Value(r, "position_str"), "2") << r;
  // The count of 10 shows that one line was dropped; this shows that it was the right one.
  EXPECT_EQ(RowWhere(second.answer, "stock_code", "000806"), nullptr) << "balance 0 is filtered";

  EXPECT_TRUE(Has(first.journal, ", 8201, \"\") -> 1")) << first.journal;  // FID_BROWINDEX
  EXPECT_TRUE(Has(second.journal, ", 8201, \"3\") -> 1")) << second.journal;
  EXPECT_TRUE(Has(first.journal, "Fix_CreateReq(")) << first.journal;
  // The two position queries go to the counter under different function numbers, 410503 and
  // 410504.
  EXPECT_TRUE(Has(first.journal, ", 410503) -> 1")) << first.journal;
  EXPECT_TRUE(Has(second.journal, ", 410504) -> 1")) << second.journal;
  EXPECT_TRUE(Has(first.journal, ", 8202, 20) -> 1")) << first.journal;          // FID_QQHS
  EXPECT_TRUE(Has(first.journal, ", 605, \"8800001\") -> 1")) << first.journal;  // <KHH>
}

// One expected cell: function and occurrence choose the step through Nth, keyColumn and key choose
// the row, and column names the cell. The margin test uses the same type but reads only the last
// four fields, as its answer is fixed.
struct CellCase {
  int function;
  int occurrence;
  const char* keyColumn;
  const char* key;
  const char* column;
  const char* expected;
};

TEST_F(DemoE2E, AnswerColumnsFollowTheirRules) {
  // Cells are compared as text, so "35" would not match "35.000" and the number format is tested
  // too. Occurrence 1 of 403 is the second page, where 128801 is listed.
  const CellCase cases[] = {
      // positions
      {403, 0, "stock_code", "600801", "fund_account", "100001"},  // the request's field
      {403, 0, "stock_code", "600801", "exchange_type", "1"},      // SH through Dict2KW
      {403, 0, "stock_code", "000801", "exchange_type", "2"},
      {403, 0, "stock_code", "600801", "cost_price", "35"},  // <FLOAT> of 35.000
      {403, 0, "stock_code", "600803", "cost_price", "12.35"},
      {403, 0, "stock_code", "600801", "income_balance", "200"},  // FID_SZ-FID_CBJE
      {403, 0, "stock_code", "600803", "income_balance", "-500"},
      {403, 0, "stock_code", "600805", "frozen_amount", "1500"},  // <SUM> frozen + in transit
      {403, 0, "stock_code", "600803", "frozen_amount", "500"},
      {403, 0, "stock_code", "600801", "sell_flag", "可卖"},  // <SP> FID_KYSL > 0
      {403, 0, "stock_code", "600805", "sell_flag", "不可卖"},
      {403, 0, "stock_code", "600801", "stock_type", "股票"},  // <SELECTEX>
      {403, 0, "stock_code", "510801", "stock_type", "基金"},
      {403, 1, "stock_code", "128801", "stock_type", "债券"},
      // order entry
      {302, 0, "entrust_no", "100023", "exchange_type", "1"},
      {302, 0, "entrust_no", "100023", "entrust_bs", "1"},
      {302, 0, "entrust_no", "100023", "entrust_price", "35.15"},
      {302, 0, "entrust_no", "100023", "entrust_prop", "0"},
      {302, 0, "entrust_no", "100023", "remark", "委托已受理"},
      // the day's orders
      {401, 0, "entrust_no", "100020", "stock_name", "--"},  // <SPEX> on an empty name
      {401, 0, "entrust_no", "100020", "entrust_status", "9"},
      {401, 0, "entrust_no", "100020", "status_name", "价格超出涨跌幅限制"},  // <DIC> <Field>
      {401, 0, "entrust_no", "100021", "entrust_time", "093105"},             // <FORMAT>
      {401, 0, "entrust_no", "100021", "business_balance", "35080"},
      {401, 0, "entrust_no", "100021", "entrust_price", "35.1"},
      {401, 0, "entrust_no", "100021", "bs_name", "买入"},
      {401, 0, "entrust_no", "100021", "entrust_status", "8"},
      {401, 0, "entrust_no", "100022", "entrust_bs", "2"},
      {401, 0, "entrust_no", "100022", "bs_name", "卖出"},         // <SP> default
      {401, 0, "entrust_no", "100022", "withdraw_amount", "300"},  // <ABS> of -300
      {401, 0, "entrust_no", "100022", "entrust_status", "5"},     // CD with FID_CJBZ 1
      {401, 0, "entrust_no", "100022", "status_name", "部撤"},
      {401, 0, "entrust_no", "100022", "report_no", "378822"},  // <RIGHTSTR>
      {401, 0, "entrust_no", "100023", "entrust_status", "2"},
      {401, 0, "entrust_no", "100023", "status_name", "已报"},
      // cancellation
      {304, 0, "entrust_no", "100023", "withdraw_no", "100024"},
      {304, 0, "entrust_no", "100023", "remark", "撤单已受理"},
  };
  for (const CellCase& c : cases) {
    const Answer& a = Nth(c.function, c.occurrence).answer;
    const std::vector<std::string>* row = RowWhere(a, c.keyColumn, c.key);
    // A missing row is reported and skipped, so the remaining cases are still checked and the null
    // pointer is never used.
    if (!row) {
      ADD_FAILURE() << c.function << ": no row with " << c.keyColumn << " " << c.key;
      continue;
    }
    EXPECT_EQ(Cell(a, *row, c.column), c.expected) << c.function << " " << c.key << " " << c.column;
  }
}

TEST_F(DemoE2E, OrderEntrySendsTranslatedFieldsAndOrdersAreDatedToday) {
  const Step& entry = Nth(302, 0);
  const std::string& j = entry.journal;
  EXPECT_TRUE(Has(j, ", 410411) -> 1")) << j;
  EXPECT_TRUE(Has(j, ", 623, \"SH\") -> 1")) << j;   // exchange_type 1 through Dict2GT
  EXPECT_TRUE(Has(j, ", 683, \"B\") -> 1")) << j;    // entrust_bs 1
  EXPECT_TRUE(Has(j, ", 8412, \"XJ\") -> 1")) << j;  // entrust_prop 0
  EXPECT_TRUE(Has(j, ", 8501, \"A100000001\") -> 1")) << j;
  EXPECT_TRUE(Has(j, "Fix_SetLong(")) << j;
  EXPECT_TRUE(Has(j, ", 684, 200) -> 1")) << j;
  EXPECT_TRUE(Has(j, ", 685, 35.15) -> 1")) << j;
  EXPECT_TRUE(Has(j, ", 598, \"***\") -> 1")) << j;  // kind 4: through Fix_Encode
  EXPECT_TRUE(Has(j, "Fix_SetNode(")) << j;
  EXPECT_TRUE(Has(j, ", \"[10.0.0.5]_[00-1A-2B-3C-4D-5E]_[WD-7788]\") -> 1")) << j;  // station text

  // The day is taken from the answer to the order entry instead of the test's own clock. An answer
  // without rows gives "", which the size check below rejects before any digit is looked at.
  const std::string today = entry.answer.rows.empty() ? "" : entry.answer.Value(0, "init_date");
  ASSERT_EQ(today.size(), 8u);
  // The cast is needed because isdigit is undefined for negative values, which a plain char can
  // hold.
  for (char ch : today) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch))) << today;
  const Answer& orders = Nth(401, 0).answer;
  for (int r = 0; r < static_cast<int>(orders.rows.size()); ++r)
    EXPECT_EQ(orders.Value(r, "entrust_date"), today) << r;  // yyyy-mm-dd sent, dashes dropped
}

TEST_F(DemoE2E, CancellationNamesTheEnteredOrder) {
  const Step& cancel = Nth(304, 0);
  EXPECT_TRUE(Has(cancel.journal, ", 681, 100023) -> 1")) << cancel.journal;
  ASSERT_EQ(cancel.answer.rows.size(), 1u);
  // Compared with the number the order entry returned, which ties the two answers of the session
  // together.
  EXPECT_EQ(cancel.answer.Value(0, "entrust_no"), Nth(302, 0).answer.Value(0, "entrust_no"));
}

TEST_F(DemoE2E, EveryRequestOfTheAsynchronousRoundIsAnsweredOnce) {
  // After a failed round the entries may be only partly filled, so the text saying what went wrong
  // comes first.
  ASSERT_EQ(roundError_, "");
  ASSERT_EQ(round_.size(), 4u);
  for (const Delivered& d : round_) {
    // 0 would be a lost answer and 2 a repeated one; the extra polls at the end of RunRound are
    // there to catch the second case.
    EXPECT_EQ(d.times, 1) << "line " << d.request.line << ": " << d.request.text;
    EXPECT_EQ(d.errNo, 0) << "line " << d.request.line;
    EXPECT_EQ(d.reqDataLen, static_cast<int>(d.message.size())) << "line " << d.request.line;
    EXPECT_FALSE(d.answer.rows.empty()) << "line " << d.request.line << ": " << d.request.text;
  }
  // The asynchronous path must give what the session got for the same functions: a page of 20
  // positions and order 100023.
  EXPECT_EQ(InRound(403).answer.rows.size(), 20u);
  EXPECT_EQ(InRound(302).answer.Value(0, "entrust_no"), "100023");
  EXPECT_EQ(InRound(401).answer.rows.size(), 4u);
}

TEST_F(DemoE2E, MarginSecuritiesMergeBothCounterAnswersByExchangeAndCode) {
  ASSERT_EQ(roundError_, "");
  const Answer& a = InRound(716).answer;
  ASSERT_EQ(a.rows.size(), 3u) << "the 631005 line of SZ 000999 matches no security";
  // 600801 shows two lending lines added up, and 600802 shows that a security without any gets "0"
  // instead of an empty cell.
  const CellCase cases[] = {
      {716, 0, "stock_code", "600801", "exchange_type", "1"},
      {716, 0, "stock_code", "600801", "fin_ratio", "0.5"},
      {716, 0, "stock_code", "600801", "stock_status", "2"},        // 2.000 in the merged answer
      {716, 0, "stock_code", "600801", "current_amount", "15000"},  // two lines summed
      {716, 0, "stock_code", "600801", "enable_amount", "11000"},
      {716, 0, "stock_code", "600801", "enable_status", "1"},
      {716, 0, "stock_code", "600802", "current_amount", "0"},  // no lending line
      {716, 0, "stock_code", "600802", "enable_amount", "0"},
      {716, 0, "stock_code", "000801", "exchange_type", "2"},
      {716, 0, "stock_code", "000801", "enable_amount", "1800"},
  };
  for (const CellCase& c : cases) {
    // The code alone is enough to find a row, because the three merged rows have three different
    // codes.
    const std::vector<std::string>* row = RowWhere(a, c.keyColumn, c.key);
    if (!row) {
      ADD_FAILURE() << "no row with " << c.keyColumn << " " << c.key;
      continue;
    }
    EXPECT_EQ(Cell(a, *row, c.column), c.expected) << c.key << " " << c.column;
  }
}

TEST_F(DemoE2E, MarginAccountLogsInWithItsFundAccountAndBranchAndBothRequestsGoOut) {
  ASSERT_EQ(roundError_, "");
  // The journal of the whole round, so a fragment found here may come from any of its four
  // requests.
  const std::string& j = roundJournal_;
  EXPECT_TRUE(Has(j, ", 716, \"200001\") -> 1")) << j;  // FID_ZJZH of the margin login
  EXPECT_TRUE(Has(j, ", 1257, \"8888\") -> 1")) << j;   // its branch
  EXPECT_TRUE(Has(j, ", 631007) -> 1")) << j;
  EXPECT_TRUE(Has(j, ", 631005) -> 1")) << j;
  // Four requests make five runs, because 716 asks the counter twice: 1 + 1 + 1 + 2.
  EXPECT_EQ(Count(j, "Fix_AsyncRun("), 5) << "403, 302, 401 and the two of 716";
  EXPECT_EQ(machine_->OpenSessions(), 0) << "every session released";
}

TEST_F(DemoE2E, LogShowsStationsButNoPasswordOrToken) {
  EXPECT_TRUE(Has(log_, "sStationInfo=[10.0.0.5]_[00-1A-2B-3C-4D-5E]_[WD-7788]")) << log_;
  EXPECT_TRUE(Has(log_, "kwfront:demo-1.0")) << "the mapping file's version";
  // The absent texts are literals, so they must be kept equal to the values in the example files;
  // otherwise these checks would pass without testing anything.
  EXPECT_FALSE(Has(log_, "123456"));
  EXPECT_FALSE(Has(log_, "3C372264E434F9"));
  EXPECT_FALSE(Has(log_, "TK-100001"));
  EXPECT_FALSE(Has(log_, "TK-200001"));
}

}  // namespace
}  // namespace zelk::testkit
