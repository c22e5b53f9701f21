// Test support for the asynchronous path: the counter stand-in loaded like the real client
// library, the mapping file and scenario of tests/fixtures, the message library stand-in, a clock
// the test sets, and the asynchronous objects without their reply thread (tests run the
// passes) unless a test starts it.
// Thread-safety: one test thread, except where a test starts threads of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "async/async_context.h"
#include "async/async_entry.h"
#include "async/delivery.h"
#include "async/reply_collection.h"
#include "common/date_time.h"
#include "gateway/connections.h"
#include "gateway/fix_api.h"
#include "mapping/mapping_file.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "platform/platform.h"
#include "testing/host_message.h"
#include "testing/log_capture.h"

namespace zelk::async_test {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(ZELK_TEST_FIXTURES) + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A request message: kind 0, the front pack, the sender number.
inline std::string RequestOf(const std::string& pack, int32_t sendId = 0) {
  return testkit::RequestMessage(pack, sendId).Build();
}

// A one-row V1 front pack.
inline std::string FrontPack(const Fields& fields) {
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(static_cast<int32_t>(fields.size()), 1);
  for (const auto& f : fields) s.AddName(f.first);
  for (const auto& f : fields) s.AddValue(f.second);
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A parsed answer pack.
struct Parsed {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::string Value(size_t row, const std::string& column) const {
    for (size_t c = 0; c < columns.size(); ++c)
      if (columns[c] == column) return rows.at(row).at(c);
    return "(no column " + column + ")";
  }
};

inline Parsed Parse(const std::string& bytes) {
  Parsed p;
  if (bytes.empty()) return p;
  TUnpack u(true);
  u.Open(bytes.data(), static_cast<int32_t>(bytes.size()));
  TUnpackSection& s = u.Section(0);
  for (int c = 0; c < s.Cols(); ++c) p.columns.push_back(s.Name(c).AsString());
  s.First();
  for (int r = 0; r < s.Rows() && !s.Eof(); ++r, s.Next()) {
    p.rows.emplace_back();
    for (const std::string& c : p.columns) p.rows.back().push_back(s.FindField(c).AsString());
  }
  return p;
}

// What one ExecThreadFuncEx call handed back.
struct Delivery {
  int result = -1;
  void* reqData = nullptr;
  int32_t reqDataLen = -1;
  int32_t errNo = 12345;
  int32_t pendingCount = -1;
  std::string answer;  // AnsSize bytes of the buffer when result is 0
  int32_t ansSize = 0;
  bool moved = false;
  Parsed Pack() const { return Parse(answer); }
};

// The counter stand-in, loaded once per process from the test binary's folder.
class Counter {
 public:
  static Counter& Get() {
    static Counter* c = new Counter();  // lives with the process: the stand-in stays loaded
    return *c;
  }
  const FixApi& api() const { return api_; }
  bool Load(const std::string& scenario) {
    return call<int (*)(const char*)>("FixSim_LoadScenarioText")(scenario.c_str()) == 1;
  }
  std::string Journal() {
    auto fn = call<int (*)(char*, int)>("FixSim_Journal");
    const int n = fn(nullptr, 0);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    fn(&text[0], n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
  }
  void ClearJournal() { call<void (*)()>("FixSim_ClearJournal")(); }
  // The counter's clock stands still until Advance moves it (or runs on again).
  void ManualClock(bool manual) { call<int (*)(int)>("FixSim_SetManualClock")(manual ? 1 : 0); }
  void Advance(int ms) { call<int (*)(int)>("FixSim_AdvanceClock")(ms); }
  int OpenSessions() { return call<int (*)()>("FixSim_OpenSessions")(); }
  int Calls(const std::string& fn) {
    return call<int (*)(const char*)>("FixSim_CallCount")(fn.c_str());
  }

 private:
  Counter() { LoadGatewayLibrary(platform::FolderOf(platform::ModulePath()), lib_, api_); }
  template <typename F>
  F call(const char* name) {
    void* p = lib_.Symbol(name);
    if (!p) throw std::runtime_error(std::string("stand-in lacks ") + name);
    return reinterpret_cast<F>(p);
  }
  platform::DynLib lib_;
  FixApi api_;
};

// 2024-03-01 10:00:00, a date far from any midnight.
inline double TestMorning() { return EncodeDateTime(2024, 3, 1, 10, 0, 0, 0); }

class AsyncTest : public ::testing::Test {
 protected:
  AsyncTest() : clock(TestMorning()) {}

  void SetUp() override { Start(""); }

  void TearDown() override {
    exec.reset();
    path.reset();
    EXPECT_EQ(Counter::Get().OpenSessions(), 0) << "a gateway session was not released";
  }

  // scenarioExtra: sections added to the fixture's scenario; without standard716 the test
  // gives 631007 and 631005 itself.
  void Start(const std::string& scenarioExtra, int versionId = 1, bool standard716 = true) {
    exec.reset();
    path.reset();
    ids.SetLast(0);
    ASSERT_TRUE(Counter::Get().Load(ReadFixture("async.scenario") +
                                    (standard716 ? ReadFixture("async_716.scenario") : "") +
                                    scenarioExtra));
    gateway = std::make_unique<Gateway>();
    gateway->api = Counter::Get().api();
    gateway->settings.VersionId = versionId;
    mapping = std::make_unique<MappingTables>();
    caches = std::make_unique<MappingCaches>();
    mapping->fileName = std::string(ZELK_TEST_FIXTURES) + "async.KWFront";
    LoadMappingFile(*mapping, *caches);
    path = std::make_unique<AsyncPath>(ImportedMessageLibrary());
    exec = std::make_unique<AsyncExecution>(*gateway, *mapping, *caches, clock, ids, *path);
    TConnectInfo info;
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.sBranchNo, "8888");
    std::strcpy(info.sHost, "127.0.0.1");
    info.iPort = 9100;
    std::strcpy(info.sWtfs, "32");
    conn = AddConnect(*gateway, info);
    Counter::Get().ClearJournal();
  }

  AsyncContext& ctx() { return exec->Context(); }

  struct Submitted {
    int result = 0;
    std::string errBuf;
    std::string raised;  // what UnAsynEntryEx raised, or empty
  };

  Submitted SubmitMessage(int func, const std::string& message, int connNo = -2) {
    messages.push_back(message);  // the host keeps its message while the request is pending
    std::string& m = messages.back();
    char text[256];
    std::memset(text, 0x7f, sizeof text);
    text[255] = '\0';
    char* buf = text;
    Submitted s;
    try {
      s.result = UnAsynEntryEx(ctx(), connNo == -2 ? conn : connNo, func, &m[0],
                               static_cast<int32_t>(m.size()), &buf);
    } catch (const std::exception& e) {
      s.raised = e.what();
    }
    s.errBuf = text[0] == 0x7f ? "(untouched)" : std::string(text);
    return s;
  }

  Submitted Submit(int func, const Fields& fields, int32_t sendId = 0) {
    return SubmitMessage(func, RequestOf(FrontPack(fields), sendId));
  }

  Delivery Deliver(int32_t capacity = 4096) {
    Delivery d;
    char* buf = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    char* given = buf;
    d.ansSize = capacity;
    d.result = ExecThreadFuncEx(ctx(), &d.reqData, &buf, &d.reqDataLen, &d.errNo, &d.ansSize,
                                &d.pendingCount);
    d.moved = buf != given;
    if (d.result == 0) d.answer.assign(buf, static_cast<size_t>(d.ansSize));
    std::free(buf);
    return d;
  }

  void Poll() { PollReplies(ctx()); }

  // Runs passes until a reply is queued or the stand-in's replies had time to come.
  void PollUntilQueued(size_t queued = 1) {
    for (int i = 0; i < 2000 && path->FrontAnwserQueue.Count() < queued; ++i) {
      Poll();
      if (path->FrontAnwserQueue.Count() < queued) platform::SleepMs(1);
    }
  }

  int PendingFront() {
    ListGuard<TAsynMsgList> g(path->AsynMsgList);
    return path->AsynMsgList.Count();
  }
  int PendingCounter() {
    ListGuard<TReqFixSessList> g(ctx().ReqFixSessList);
    return ctx().ReqFixSessList.Count();
  }

  ManualClock clock;
  MsgIdSequence ids;
  std::unique_ptr<Gateway> gateway;
  std::unique_ptr<MappingTables> mapping;
  std::unique_ptr<MappingCaches> caches;
  std::unique_ptr<AsyncPath> path;
  std::unique_ptr<AsyncExecution> exec;
  int conn = -1;
  std::deque<std::string> messages;  // stable addresses, as a host keeps its messages
};

inline const Fields kOrder = {{"fund_account", "100001"},
                              {"password", "123456"},
                              {"amount", "5"},
                              {"branch_no", "0101"},
                              {"l_send_id", "77"}};

// A margin customer's request, as 716 takes it.
inline const Fields kMargin = {{"fund_account", "200001"},
                               {"password", "abc"},
                               {"branch_no", "0101"},
                               {"exchange_type", "1"},
                               {"l_send_id", "88"}};

}  // namespace zelk::async_test
