// Drives the built stand-in through its exports, loaded by path like the library loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ini_file.h"
#include "platform/platform.h"
#include "sim/entry_points.h"
#include "sim/sim_api.h"

namespace {

namespace fs = std::filesystem;
using zelk::platform::DynLib;

// clang-format off
#define FIXSIM_ENTRY_POINTS(X)                                                             \
  X(Fix_Initialize) X(Fix_WriteLog) X(Fix_SetAppInfo) X(Fix_SetDefaultInfo) X(Fix_Connect)   \
  X(Fix_SetAutoReconnect) X(Fix_Close) X(Fix_AllocateSession) X(Fix_ReleaseSession)          \
  X(Fix_CreateReq) X(Fix_SetWTFS) X(Fix_SetFBDM) X(Fix_SetDestFBDM) X(Fix_SetNode)           \
  X(Fix_SetToken) X(Fix_SetString) X(Fix_SetLong) X(Fix_SetDouble) X(Fix_Encode) X(Fix_Run)  \
  X(Fix_AsyncRun) X(Fix_IsReplyed) X(Fix_GetCode) X(Fix_GetErrMsg) X(Fix_GetCount)            \
  X(Fix_GetItem) X(Fix_GetLong) X(Fix_GetDouble) X(Fix_GetToken) X(FixSim_LoadScenario)      \
  X(FixSim_LoadScenarioText) X(FixSim_Journal) X(FixSim_ClearJournal) X(FixSim_OpenSessions) \
  X(FixSim_CallCount) X(FixSim_SetManualClock) X(FixSim_AdvanceClock)
// clang-format on

// The entry points of one loaded copy of the stand-in.
struct Sim {
// decltype does not evaluate its operand, so the types come from sim_api.h without the test
// linking against the library. The :: is needed because the member has the same name. Inside Sim,
// a plain Fix_GetItem(...) therefore calls through the pointer of this loaded copy.
#define FIXSIM_MEMBER(name) decltype(&::name) name = nullptr;
  FIXSIM_ENTRY_POINTS(FIXSIM_MEMBER)
#undef FIXSIM_MEMBER

  bool Bind(const DynLib& lib) {
    // Goes on after a missing symbol, so one false result may stand for several null members;
    // callers must not use the struct then.
    bool all = true;
#define FIXSIM_BIND(name)                                        \
  name = reinterpret_cast<decltype(&::name)>(lib.Symbol(#name)); \
  all = all && name != nullptr;
    FIXSIM_ENTRY_POINTS(FIXSIM_BIND)
#undef FIXSIM_BIND
    return all;
  }

  // The buffer starts out full of a non-zero byte, so the text ends where it should only if the
  // call wrote the terminator itself. The call must also return the very buffer it was given.
  std::string Item(uint32_t sess, int field, int row, int size = 8192) const {
    std::vector<char> buf(static_cast<size_t>(size), '\x7f');
    EXPECT_EQ(buf.data(), Fix_GetItem(sess, field, buf.data(), size, row));
    return buf.data();
  }
  std::string ErrMsg(uint32_t sess, int size = 512) const {
    std::vector<char> buf(static_cast<size_t>(size), '\x7f');
    EXPECT_EQ(buf.data(), Fix_GetErrMsg(sess, buf.data(), size));
    return buf.data();
  }
  std::string Token(uint32_t sess) const {
    char buf[512] = {};
    Fix_GetToken(sess, buf, sizeof buf);
    return buf;
  }
  // Asks for the length first, then copies with one byte more for the terminator. Both calls must
  // report the same length, so no other thread may be adding to the journal meanwhile.
  std::string Journal() const {
    int n = FixSim_Journal(nullptr, 0);
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    EXPECT_EQ(n, FixSim_Journal(buf.data(), n + 1));
    return std::string(buf.data(), static_cast<size_t>(n));
  }
  std::string Encoded(const std::string& password, int times = 1) const {
    char buf[64] = {};
    // Copies at most 63 bytes into a zeroed buffer of 64, so the text stays terminated as
    // Fix_Encode requires. With times above 1 the result is encoded again in place.
    std::strncpy(buf, password.c_str(), 63);
    for (int i = 0; i < times; ++i) EXPECT_EQ(1, Fix_Encode(buf));
    return buf;
  }
};

// Callers append file names directly, so the result has to end with a path separator.
std::string BinFolder() { return zelk::platform::FolderOf(zelk::platform::ModulePath()); }

void SetEnv(const char* name, const std::string& value) {
  // putenv keeps the pointer on some platforms, so each variable keeps its own storage.
  static std::string storage[2];
  // Slot 0 belongs to ZELK_SIM_SCENARIO and slot 1 to every other name. The tests use just one
  // other, ZELK_SIM_JOURNAL; a third variable would need a slot of its own, or it would overwrite
  // text the environment may still point to.
  std::string& s = storage[std::strcmp(name, "ZELK_SIM_SCENARIO") == 0 ? 0 : 1];
  s = std::string(name) + "=" + value;
  putenv(&s[0]);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One folder per build, so suites of several builds may run at once.
fs::path TempFolder(const std::string& name) {
  const size_t build = std::hash<std::string>{}(BinFolder());
  fs::path dir = fs::temp_directory_path() / ("fixsim-" + std::to_string(build) + "-" + name);
  // Drops what an earlier run left behind. Two tests must not pass the same name, or the later one
  // deletes the folder of the earlier one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Loads the library once for the whole suite, so its scenario, clock, journal and sessions carry
// over from test to test. SetUp therefore loads the scenario anew and opens a fresh connection,
// and TearDown puts the clock back. The helpers that return a session leave it to the test to
// release it.
class SimTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lib_ = std::make_unique<DynLib>();
    ASSERT_TRUE(lib_->Open(BinFolder() + FIXSIM_FILE_NAME)) << zelk::platform::LastErrorNumber();
    ASSERT_TRUE(sim_.Bind(*lib_));
  }
  static void TearDownTestSuite() { lib_.reset(); }

  void SetUp() override {
    ASSERT_NE(lib_, nullptr);
    ASSERT_EQ(1, sim_.FixSim_LoadScenario((BinFolder() + "sim_test.scenario").c_str()))
        << sim_.Journal();
    ASSERT_EQ(1, sim_.Fix_Initialize());
    conn_ = sim_.Fix_Connect("127.0.0.1@9100/tcp", "user", "connpwd", 30);
    ASSERT_NE(0u, conn_);
    // Cleared after the set-up calls, so the counts and journal text a test sees begin with its
    // own calls.
    sim_.FixSim_ClearJournal();
    // Tests compare against this baseline rather than 0, so a session left open by an earlier test
    // does not fail a later one.
    openBefore_ = sim_.FixSim_OpenSessions();
  }
  void TearDown() override {
    sim_.Fix_Close(conn_);
    // Runs even when a test stops at a failed ASSERT. Without it the next test would start on a
    // stopped clock, where delays never run out by themselves.
    sim_.FixSim_SetManualClock(0);
  }

  // A session after a 610301 login with the given fields; code is the counter's answer.
  uint32_t Login(const std::string& account, const std::string& password, int accountField = 605,
                 const char* branch = nullptr, int encodeTimes = 1) {
    uint32_t s = sim_.Fix_AllocateSession(conn_);
    EXPECT_NE(0u, s);
    EXPECT_EQ(1, sim_.Fix_CreateReq(s, 610301));
    sim_.Fix_SetString(s, accountField, account.c_str());
    // With encodeTimes 0 the password goes out in clear, which the login test uses to show that
    // the counter refuses it.
    std::string pw = encodeTimes ? sim_.Encoded(password, encodeTimes) : password;
    sim_.Fix_SetString(s, 598, pw.c_str());
    if (branch) sim_.Fix_SetString(s, 1257, branch);
    // Fix_Run is expected to succeed even for a refused login: the call went through, and the
    // refusal stands in Fix_GetCode.
    EXPECT_EQ(1, sim_.Fix_Run(s));
    return s;
  }
  // The token is used after its session has been released, so it must not depend on that session.
  std::string LoginToken(const std::string& account = "100001", const std::string& pw = "123456") {
    uint32_t s = Login(account, pw);
    std::string token = sim_.Token(s);
    sim_.Fix_ReleaseSession(s);
    return token;
  }
  // Leaves the result of Fix_Run unchecked because some callers expect an error; they look at the
  // code or the rows instead.
  uint32_t RunFunction(int function, const char* token = nullptr) {
    uint32_t s = sim_.Fix_AllocateSession(conn_);
    EXPECT_EQ(1, sim_.Fix_CreateReq(s, function));
    if (token) sim_.Fix_SetToken(s, token);
    sim_.Fix_Run(s);
    return s;
  }
  // Returns as soon as the request is sent. The reply may still be pending, so the caller has to
  // ask Fix_IsReplyed before it reads an answer.
  uint32_t SendFunction(int function) {
    uint32_t s = sim_.Fix_AllocateSession(conn_);
    EXPECT_EQ(1, sim_.Fix_CreateReq(s, function));
    EXPECT_EQ(1, sim_.Fix_AsyncRun(s));
    return s;
  }

  static std::unique_ptr<DynLib> lib_;
  // Its pointers lead into the library held by lib_, so they may be called only between
  // SetUpTestSuite and TearDownTestSuite.
  static Sim sim_;
  uint32_t conn_ = 0;
  int openBefore_ = 0;
};

std::unique_ptr<DynLib> SimTest::lib_;
Sim SimTest::sim_;

TEST_F(SimTest, ExportsEveryNameTheLibraryResolves) {
  // EXPECT rather than ASSERT, so one run lists every missing name.
  for (const char* name : zelk::sim::kFixApiEntryPoints)
    EXPECT_NE(nullptr, lib_->Symbol(name)) << name;
}

TEST_F(SimTest, LoginAcceptsOnlyTheRightPasswordAfterEncode) {
  struct Case {
    const char* what;
    std::string account, password;
    int accountField;
    const char* branch;
    int encodeTimes;
    int32_t code;
    std::string khh;
  };
  // The codes tell the refusals apart: -101 for an unknown account, -102 for a password that does
  // not match after exactly one encoding, -103 for a margin account without field 716 or its own
  // branch, -104 for an ordinary account that logs in with 716. The 63-byte password is the
  // longest that the scenario parser accepts.
  const Case cases[] = {
      {"right password", "100001", "123456", 605, nullptr, 1, 0, "900001"},
      {"wrong password", "100001", "654321", 605, nullptr, 1, -102, ""},
      {"password not encoded", "100001", "123456", 605, nullptr, 0, -102, ""},
      {"password encoded twice", "100001", "123456", 605, nullptr, 2, -102, ""},
      {"unknown account", "999999", "123456", 605, nullptr, 1, -101, ""},
      {"63-byte password", "300001",
       std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJK"), 605, nullptr,
       1, 0, "300001"},
      {"margin account with 716 and branch", "200001", "abc", 716, "0101", 1, 0, "900002"},
      {"margin account with 605", "200001", "abc", 605, nullptr, 1, -103, ""},
      {"margin account without branch", "200001", "abc", 716, nullptr, 1, -103, ""},
      {"margin account with another branch", "200001", "abc", 716, "9999", 1, -103, ""},
      {"ordinary account with 716", "100001", "123456", 716, "0101", 1, -104, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t s = Login(c.account, c.password, c.accountField, c.branch, c.encodeTimes);
    EXPECT_EQ(c.code, sim_.Fix_GetCode(s));
    if (c.code == 0) {
      EXPECT_EQ(c.khh, sim_.Item(s, 605, 0, 36));
      // rfind with position 0 can match only at the start, so this checks the prefix
      // "TK-<account>-" and leaves the rest of the token open.
      EXPECT_EQ(0u, sim_.Token(s).rfind("TK-" + c.account + "-", 0)) << sim_.Token(s);
      EXPECT_EQ("", sim_.ErrMsg(s));
    } else {
      EXPECT_EQ(0, sim_.Fix_GetCount(s));
      EXPECT_EQ("", sim_.Token(s));
      EXPECT_NE("", sim_.ErrMsg(s));
    }
    sim_.Fix_ReleaseSession(s);
  }
}

TEST_F(SimTest, EncodeKeepsTheTextTerminatedWithinItsBuffer) {
  char buf[64] = {};
  // 63 characters and the terminator fill the buffer exactly. The encoded text must have the same
  // length, or it would run past the end.
  std::memset(buf, 'q', 63);
  ASSERT_EQ(1, sim_.Fix_Encode(buf));
  EXPECT_EQ(63u, std::strlen(buf));
  EXPECT_NE(std::string(63, 'q'), buf);

  // No terminator within 64 bytes: the call must refuse and leave the bytes as they were. The
  // comparison gives the length explicitly because this array is not a C string.
  char full[64];
  std::memset(full, 'q', sizeof full);
  EXPECT_EQ(0, sim_.Fix_Encode(full));
  EXPECT_EQ(std::string(64, 'q'), std::string(full, 64));
  EXPECT_EQ(0, sim_.Fix_Encode(nullptr));
}

TEST_F(SimTest, MarkedFunctionsNeedATokenIssuedByALogin) {
  const std::string token = LoginToken();
  const std::string second = LoginToken();
  EXPECT_NE(token, second);
  struct Case {
    const char* what;
    const char* token;
    int32_t code;
  };
  // The made-up token has the form of a real one, so form alone must not be enough. Both real
  // tokens are accepted, which shows that a second login does not cancel the first.
  const Case cases[] = {{"no token", nullptr, -110},
                        {"made-up token", "TK-100001-0", -110},
                        {"first login's token", token.c_str(), 0},
                        {"second login's token", second.c_str(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t s = RunFunction(410411, c.token);
    EXPECT_EQ(c.code, sim_.Fix_GetCode(s));
    sim_.Fix_ReleaseSession(s);
  }

  // A new scenario is a new counter: it knows none of the old tokens and never reissues them.
  ASSERT_EQ(1, sim_.FixSim_LoadScenario((BinFolder() + "sim_test.scenario").c_str()));
  uint32_t s = RunFunction(410411, token.c_str());
  EXPECT_EQ(-110, sim_.Fix_GetCode(s));
  sim_.Fix_ReleaseSession(s);
  const std::string third = LoginToken();
  EXPECT_NE(token, third);
  EXPECT_NE(second, third);
}

TEST_F(SimTest, AnswerRowsEchoRequestAndHeaderValues) {
  const std::string token = LoginToken();
  uint32_t s = sim_.Fix_AllocateSession(conn_);
  sim_.Fix_SetNode(s, "node-1");  // header values outlive Fix_CreateReq
  ASSERT_EQ(1, sim_.Fix_CreateReq(s, 410411));
  sim_.Fix_SetString(s, 9101, "abc");
  sim_.Fix_SetLong(s, 9106, 42);
  // The value must come back as the short text "0.1", not with padding zeros or the digits of its
  // binary approximation.
  sim_.Fix_SetDouble(s, 9107, 0.1);
  sim_.Fix_SetToken(s, token.c_str());
  ASSERT_EQ(1, sim_.Fix_Run(s));
  ASSERT_EQ(0, sim_.Fix_GetCode(s));
  ASSERT_EQ(2, sim_.Fix_GetCount(s));

  EXPECT_EQ("abc", sim_.Item(s, 9101, 0));
  EXPECT_EQ("  padded  ", sim_.Item(s, 9102, 0));
  EXPECT_EQ("42", sim_.Item(s, 9106, 0));
  EXPECT_EQ("0.1", sim_.Item(s, 9107, 0));
  EXPECT_DOUBLE_EQ(12.5, sim_.Fix_GetDouble(s, 9103, 0));
  EXPECT_EQ(-3, sim_.Fix_GetLong(s, 9104, 0));
  EXPECT_EQ("second", sim_.Item(s, 9101, 1));
  EXPECT_EQ("node-1", sim_.Item(s, 9105, 1));

  // Absent fields and rows out of range read as empty or 0.
  EXPECT_EQ("", sim_.Item(s, 9105, 0));
  EXPECT_EQ("", sim_.Item(s, 9101, 2));
  EXPECT_EQ("", sim_.Item(s, 9101, -1));
  EXPECT_EQ(0, sim_.Fix_GetLong(s, 9104, 2));
  EXPECT_EQ(0.0, sim_.Fix_GetDouble(s, 9999, 0));
  EXPECT_EQ(12, sim_.Fix_GetLong(s, 9103, 0));  // the text's leading number

  // The copy is cut to size - 1 bytes.
  EXPECT_EQ("ab", sim_.Item(s, 9101, 0, 3));
  EXPECT_EQ("", sim_.Item(s, 9101, 0, 1));
  sim_.Fix_ReleaseSession(s);
}

TEST_F(SimTest, GeneratesRepeatedRowsForBigAnswers) {
  uint32_t s = RunFunction(410412);
  ASSERT_EQ(100, sim_.Fix_GetCount(s));
  // Generated rows count from 0, so the last of 100 is row 99. Field 21 is one past the template's
  // last field and reads as empty.
  EXPECT_EQ("v1-0", sim_.Item(s, 1, 0));
  EXPECT_EQ("v20-99", sim_.Item(s, 20, 99));
  EXPECT_EQ("", sim_.Item(s, 21, 50));
  sim_.Fix_ReleaseSession(s);

  s = RunFunction(410419);
  ASSERT_EQ(300, sim_.Fix_GetCount(s));
  // The sum has to pass 1 MiB, which takes about 3500 bytes a row over 300 rows. That fits the
  // 8192-byte buffer Item uses by default.
  size_t total = 0;
  for (int row = 0; row < 300; ++row) total += sim_.Item(s, 2, row).size();
  EXPECT_GT(total, 1024u * 1024u);
  EXPECT_EQ("299", sim_.Item(s, 1, 299));
  sim_.Fix_ReleaseSession(s);
}

TEST_F(SimTest, FailuresCarryCodeAndMessage) {
  struct Case {
    const char* what;
    int function;
    int run;
    int32_t code;
    std::string message;
  };
  // Two kinds of failure must stay distinct: an error answer comes with Fix_Run returning 1 and a
  // negative code, a failed call with Fix_Run returning 0. A function the scenario does not list
  // belongs to the first kind.
  const Case cases[] = {
      {"counter error", 410413, 1, -12, "insufficient funds"},
      {"failed call", 410415, 0, -2, "gateway down"},
      {"function not in the scenario", 777777, 1, -1, "no such function"},
      {"test function", 601012, 1, 0, ""},
      {"empty answer", 410414, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t s = sim_.Fix_AllocateSession(conn_);
    ASSERT_EQ(1, sim_.Fix_CreateReq(s, c.function));
    EXPECT_EQ(c.run, sim_.Fix_Run(s));
    EXPECT_EQ(c.code, sim_.Fix_GetCode(s));
    EXPECT_EQ(c.message, sim_.ErrMsg(s));
    EXPECT_EQ(0, sim_.Fix_GetCount(s));
    if (c.code < 0) {
      EXPECT_EQ(c.code, sim_.Fix_GetCode(0));  // the last failure, for callers without a session
      EXPECT_EQ(c.message, sim_.ErrMsg(0));
    }
    sim_.Fix_ReleaseSession(s);
  }
  uint32_t s = RunFunction(410413);
  // Size 5 keeps four characters of "insufficient funds" plus the terminator.
  EXPECT_EQ("insu", sim_.ErrMsg(s, 5));
  sim_.Fix_ReleaseSession(s);
}

TEST_F(SimTest, CreateReqFailsForAMarkedFunctionAndRunThenFails) {
  uint32_t s = sim_.Fix_AllocateSession(conn_);
  EXPECT_EQ(0, sim_.Fix_CreateReq(s, 410418));
  // The session holds no request after the refused Fix_CreateReq, so running it must fail and
  // leave a negative code.
  EXPECT_EQ(0, sim_.Fix_Run(s));
  EXPECT_GT(0, sim_.Fix_GetCode(s));
  sim_.Fix_ReleaseSession(s);
}

TEST_F(SimTest, LatencyIsSpentInsideRun) {
  auto start = std::chrono::steady_clock::now();
  uint32_t s = RunFunction(410417);
  // Only a lower bound is checked, because a busy machine may take any time longer than the 200
  // ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ("slow", sim_.Item(s, 1, 0));
  sim_.Fix_ReleaseSession(s);
}

TEST_F(SimTest, AsyncReplyShowsOnlyAfterItsDelay) {
  uint32_t s = sim_.Fix_AllocateSession(conn_);
  ASSERT_EQ(1, sim_.Fix_CreateReq(s, 410416));
  ASSERT_EQ(1, sim_.Fix_AsyncRun(s));
  // On the real clock these three checks must finish before the reply is due. Until then, count
  // and items read as if there were no answer.
  EXPECT_EQ(0, sim_.Fix_IsReplyed(s, 0));
  EXPECT_EQ(0, sim_.Fix_GetCount(s));
  EXPECT_EQ("", sim_.Item(s, 1, 0));
  // The 10000 is only a limit; the call returns once the reply is in.
  EXPECT_EQ(1, sim_.Fix_IsReplyed(s, 10000));
  EXPECT_EQ(1, sim_.Fix_GetCount(s));
  EXPECT_EQ("late", sim_.Item(s, 1, 0));
  sim_.Fix_ReleaseSession(s);

  s = sim_.Fix_AllocateSession(conn_);
  ASSERT_EQ(1, sim_.Fix_CreateReq(s, 410420));
  ASSERT_EQ(1, sim_.Fix_AsyncRun(s));
  // This function never replies, so the call has to give up after its 50 ms and return 0.
  EXPECT_EQ(0, sim_.Fix_IsReplyed(s, 50));
  sim_.Fix_ReleaseSession(s);

  s = sim_.Fix_AllocateSession(conn_);
  ASSERT_EQ(1, sim_.Fix_CreateReq(s, 410415));
  // A function that cannot run fails at the send itself. There is no reply to wait for, and the
  // message can be read at once.
  EXPECT_EQ(0, sim_.Fix_AsyncRun(s));
  EXPECT_EQ("gateway down", sim_.ErrMsg(s));
  sim_.Fix_ReleaseSession(s);
}

TEST_F(SimTest, ManualClockDecidesWhenRepliesShow) {
  EXPECT_EQ(0, sim_.FixSim_AdvanceClock(10));  // refused on the real clock
  ASSERT_EQ(0, sim_.FixSim_SetManualClock(1));
  EXPECT_EQ(0, sim_.FixSim_AdvanceClock(-1));

  uint32_t late = SendFunction(410416);  // reply_delay 500
  uint32_t never = SendFunction(410420);
  // 499 ms leaves the reply one millisecond short of its 500, and the next step of 1 makes it due.
  // This pins the exact limit, which the real clock could not do.
  EXPECT_EQ(1, sim_.FixSim_AdvanceClock(499));
  EXPECT_EQ(0, sim_.Fix_IsReplyed(late, 0));
  EXPECT_EQ(0, sim_.Fix_GetCount(late));
  EXPECT_EQ(1, sim_.FixSim_AdvanceClock(1));
  EXPECT_EQ(1, sim_.Fix_IsReplyed(late, 0));
  EXPECT_EQ("late", sim_.Item(late, 1, 0));
  EXPECT_EQ(1, sim_.FixSim_AdvanceClock(3600 * 1000));
  EXPECT_EQ(0, sim_.Fix_IsReplyed(never, 0));

  // A waiting Fix_IsReplyed wakes when the clock reaches the reply, however long it is asked
  // to wait.
  uint32_t waited = SendFunction(410416);
  int result = -1;
  // It does not matter whether the waiter starts before or after the clock moves: the reply is due
  // 500 ms after the send either way. result is a plain int and is read only after join.
  std::thread waiter([&] { result = sim_.Fix_IsReplyed(waited, 24 * 3600 * 1000); });
  sim_.FixSim_AdvanceClock(500);
  waiter.join();
  EXPECT_EQ(1, result);

  // Back on the real clock, a manual reply still pending stays due at its own time.
  uint32_t pending = SendFunction(410416);
  // Returns 1 because the clock was manual until now. From here it runs on by itself, so the last
  // reply comes in without another FixSim_AdvanceClock.
  EXPECT_EQ(1, sim_.FixSim_SetManualClock(0));
  EXPECT_EQ(0, sim_.Fix_IsReplyed(pending, 0));
  EXPECT_EQ(1, sim_.Fix_IsReplyed(pending, 10000));

  for (uint32_t s : {late, never, waited, pending}) sim_.Fix_ReleaseSession(s);
  EXPECT_NE(std::string::npos, sim_.Journal().find("FixSim_AdvanceClock(499) -> 1\n"));
}

TEST_F(SimTest, LatencyWaitsWithoutHoldingUpOtherThreads) {
  ASSERT_EQ(0, sim_.FixSim_SetManualClock(1));
  std::atomic<bool> returned{false};
  // Written by the slow thread after it sets returned, so it may be read only after join, not as
  // soon as returned is true.
  std::string got;
  std::thread slow([&] {
    uint32_t s = RunFunction(410417);  // latency 200 on the manual clock
    returned = true;
    got = sim_.Item(s, 1, 0);
    sim_.Fix_ReleaseSession(s);
  });
  while (sim_.FixSim_CallCount("Fix_Run") == 0) std::this_thread::yield();

  // Fix_Run is under way on the other thread and waits for the clock; this thread's calls
  // go through meanwhile.
  uint32_t s = RunFunction(410412);
  EXPECT_EQ(100, sim_.Fix_GetCount(s));
  sim_.Fix_ReleaseSession(s);
  EXPECT_FALSE(returned);
  // 199 of the 200 ms must not release the call; the one millisecond that follows does.
  sim_.FixSim_AdvanceClock(199);
  EXPECT_FALSE(returned);
  sim_.FixSim_AdvanceClock(1);
  slow.join();
  EXPECT_EQ("slow", got);
}

TEST_F(SimTest, PendingReplyShowsTheScenarioCodeUntilItIsIn) {
  ASSERT_EQ(0, sim_.FixSim_SetManualClock(1));
  uint32_t s = SendFunction(410421);
  EXPECT_EQ(0, sim_.Fix_IsReplyed(s, 0));
  // A negative code alone does not mean that the answer is in. Only Fix_IsReplyed tells the
  // pending code -5 from the final -12.
  EXPECT_EQ(-5, sim_.Fix_GetCode(s));
  EXPECT_EQ("busy, try later", sim_.ErrMsg(s));
  sim_.FixSim_AdvanceClock(100);
  EXPECT_EQ(1, sim_.Fix_IsReplyed(s, 0));
  EXPECT_EQ(-12, sim_.Fix_GetCode(s));
  EXPECT_EQ("insufficient funds", sim_.ErrMsg(s));
  EXPECT_EQ(0, sim_.Fix_GetCount(s));
  sim_.Fix_ReleaseSession(s);

  // Without pending_code a pending session shows success and no text.
  s = SendFunction(410416);
  EXPECT_EQ(0, sim_.Fix_GetCode(s));
  EXPECT_EQ("", sim_.ErrMsg(s));
  sim_.Fix_ReleaseSession(s);
}

TEST_F(SimTest, ReplyDelaysOfARangeStayInsideItAndRepeatWithTheSeed) {
  ASSERT_EQ(0, sim_.FixSim_SetManualClock(1));
  auto delays = [&] {
    std::vector<int> out;
    for (int i = 0; i < 40; ++i) {
      uint32_t s = SendFunction(410422);
      int waited = 0;
      // Moves the clock one millisecond at a time, so waited ends up equal to the drawn delay. The
      // limit of 60 lies above the range's 50 and ends the loop if a reply never shows.
      while (!sim_.Fix_IsReplyed(s, 0) && waited <= 60) {
        sim_.FixSim_AdvanceClock(1);
        ++waited;
      }
      out.push_back(waited);
      sim_.Fix_ReleaseSession(s);
    }
    return out;
  };
  const std::vector<int> first = delays();
  for (int d : first) {
    EXPECT_GE(d, 10);
    EXPECT_LE(d, 50);
  }
  // A fixed delay would also pass the range check above, so at least one of the 40 draws has to
  // differ from the first.
  EXPECT_NE(std::count(first.begin(), first.end(), first[0]), 40) << "all delays alike";
  // Loading the scenario starts the drawing again from its seed, so the second series must equal
  // the first value by value. The clock has to stay manual across the load, as delays() still
  // steps it.
  ASSERT_EQ(1, sim_.FixSim_LoadScenario((BinFolder() + "sim_test.scenario").c_str()));
  EXPECT_EQ(first, delays());
  const std::string journal = sim_.Journal();
  EXPECT_NE(std::string::npos, journal.find(" reply=" + std::to_string(first[0]) + "ms\n"));
}

TEST_F(SimTest, SubmittersAndOnePollerShareTheCounter) {
  const std::string token = LoginToken();
  std::mutex mu;
  std::deque<std::pair<uint32_t, std::string>> sent;  // guarded by mu
  // The number of submitters not yet finished. Each one lowers it only after its last push to
  // sent.
  std::atomic<int> submitting{4};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        // A text such as "2-17" is unique to one request, so an answer delivered to the wrong
        // session shows up when the poller compares it.
        const std::string mine = std::to_string(t) + "-" + std::to_string(i);
        uint32_t s = sim_.Fix_AllocateSession(conn_);
        sim_.Fix_CreateReq(s, 410423);
        sim_.Fix_SetString(s, 9101, mine.c_str());
        sim_.Fix_SetToken(s, token.c_str());
        if (!sim_.Fix_AsyncRun(s)) ++wrong;
        std::lock_guard<std::mutex> lock(mu);
        sent.emplace_back(s, mine);
      }
      --submitting;
    });
  }
  threads.emplace_back([&] {  // synchronous calls with latency meanwhile
    for (int i = 0; i < 20; ++i) {
      uint32_t s = RunFunction(410424);
      if (sim_.Item(s, 1, 0) != "quick") ++wrong;
      sim_.Fix_ReleaseSession(s);
    }
  });
  std::vector<std::pair<uint32_t, std::string>> outstanding;
  for (bool more = true; more;) {
    {
      const bool last = submitting == 0;  // read before taking what the submitters sent
      std::lock_guard<std::mutex> lock(mu);
      outstanding.insert(outstanding.end(), sent.begin(), sent.end());
      sent.clear();
      // Once last is true, nothing more can arrive, because every push came before the counter
      // reached 0. Reading the counter after emptying sent could miss a session pushed in between.
      // A round that still holds sessions always leads to another.
      more = !last || !outstanding.empty();
    }
    // Walks from the back, so erasing entry i moves only entries already visited.
    for (size_t i = outstanding.size(); i-- > 0;) {
      const uint32_t s = outstanding[i].first;
      if (!sim_.Fix_IsReplyed(s, 0)) continue;
      if (sim_.Fix_GetCode(s) != 0 || sim_.Item(s, 9101, 0, 64) != outstanding[i].second) ++wrong;
      sim_.Fix_ReleaseSession(s);
      outstanding.erase(outstanding.begin() + static_cast<std::ptrdiff_t>(i));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, wrong.load());
  EXPECT_EQ(openBefore_, sim_.FixSim_OpenSessions());
  // Four submitters with 100 requests each. The login and the latency thread use Fix_Run and do
  // not add to this count.
  EXPECT_EQ(400, sim_.FixSim_CallCount("Fix_AsyncRun"));
}

TEST_F(SimTest, JournalSwitchedOffKeepsNoTextButCountsEveryCall) {
  ASSERT_EQ(1, sim_.FixSim_LoadScenarioText("[counter]\njournal = 0\n[function 410414]\n"));
  // Drops the text and counts gathered before and during the load, so that whatever is left comes
  // from the three calls below and RunFunction's other steps.
  sim_.FixSim_ClearJournal();
  uint32_t s = RunFunction(410414);
  sim_.Fix_GetCount(s);
  sim_.Fix_ReleaseSession(s);
  EXPECT_EQ(0, sim_.FixSim_Journal(nullptr, 0));
  EXPECT_EQ(1, sim_.FixSim_CallCount("Fix_AllocateSession"));
  EXPECT_EQ(1, sim_.FixSim_CallCount("Fix_Run"));
  EXPECT_EQ(1, sim_.FixSim_CallCount("Fix_ReleaseSession"));
}

TEST_F(SimTest, ConnectRefusesListedAddressesAndClosedConnectionsGiveNoSession) {
  EXPECT_EQ(0u, sim_.Fix_Connect("10.9.9.9@9100/tcp", "user", "pwd", 30));
  // A refused connect gives no handle to ask about, so its reason is read through session 0.
  EXPECT_EQ(-5, sim_.Fix_GetCode(0));
  uint32_t other = sim_.Fix_Connect("10.9.9.8@9100/tcp", "user", "pwd", 30);
  ASSERT_NE(0u, other);

  uint32_t s = sim_.Fix_AllocateSession(other);
  ASSERT_NE(0u, s);
  ASSERT_EQ(1, sim_.Fix_CreateReq(s, 601012));
  // Closing the connection does not release its sessions: s can no longer run, yet it still has to
  // be released below.
  EXPECT_EQ(1, sim_.Fix_Close(other));
  EXPECT_EQ(0, sim_.Fix_Run(s));
  EXPECT_EQ(0u, sim_.Fix_AllocateSession(other));
  EXPECT_EQ(0u, sim_.Fix_AllocateSession(0));
  sim_.Fix_ReleaseSession(s);
}

TEST_F(SimTest, ScenarioSwitchesFailInitializeConnectAndAllocate) {
  struct Case {
    const char* text;
    int initialize;
    bool connects;
    bool allocates;
  };
  // Each switch must fail its own call and no other; initialize = 0, for instance, still lets a
  // connection and a session through. The empty text is a valid scenario with all switches on.
  const Case cases[] = {
      {"[counter]\ninitialize = 0\n", 0, true, true},
      {"[counter]\nconnect = 0\n", 1, false, true},
      {"[counter]\nallocate = 0\n", 1, true, false},
      {"", 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(1, sim_.FixSim_LoadScenarioText(c.text));
    EXPECT_EQ(c.initialize, sim_.Fix_Initialize());  // reloads the same text
    uint32_t conn = sim_.Fix_Connect("127.0.0.1@9100/tcp", "user", "pwd", 30);
    EXPECT_EQ(c.connects, conn != 0);
    if (conn) {
      uint32_t s = sim_.Fix_AllocateSession(conn);
      EXPECT_EQ(c.allocates, s != 0);
      // s may be 0 here, when allocation is switched off. Fix_ReleaseSession refuses that value
      // and returns 0.
      sim_.Fix_ReleaseSession(s);
      sim_.Fix_Close(conn);
    }
  }
}

TEST_F(SimTest, RejectsAMalformedScenarioAndKeepsTheOldOne) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"key = 1", "line 1: key before any section"},
      {"[function abc]", "bad function number"},
      {"[function 1]\n[function 1]", "line 2: function listed twice"},
      {"[account 1]\n[account 1]", "account listed twice"},
      {"[counter]\nbogus = 1", "unknown key in [counter]"},
      {"[counter]\nconnect = maybe", "connect wants 0 or 1"},
      {"[function 1]\nlatency = -5", "latency wants a number"},
      {"[function 1]\nrow = 9101", "expected code = value"},
      {"[function 1]\nrow = x=1", "bad field code"},
      {"[function 1]\nrow = 1=\"abc", "unclosed quote"},
      {"[function 1]\nrow = 1=${nope}", "unknown placeholder ${nope}"},
      {"[function 1]\nrow = 1=${9101", "unclosed ${"},
      {"[function 1]\nrows = 5", "rows without template"},
      {"[function 1]\nreply_delay = 50..10", "reply_delay wants MIN..MAX"},
      {"[function 1]\nreply_delay = -1..10", "reply_delay wants MIN..MAX"},
      {"[counter]\nseed = -1", "seed wants a number"},
      {"[nothing]", "unknown section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sim_.FixSim_ClearJournal();
    EXPECT_EQ(0, sim_.FixSim_LoadScenarioText(c.text));
    EXPECT_NE(std::string::npos, sim_.Journal().find(c.why)) << sim_.Journal();
    // Shows that the old scenario is still in force: function 410413 is in the suite's file and in
    // none of the rejected texts, and it must still answer -12.
    uint32_t s = RunFunction(410413);
    EXPECT_EQ(-12, sim_.Fix_GetCode(s));
    sim_.Fix_ReleaseSession(s);
  }
  // A path given by name must exist. This differs from the default file, whose absence gives an
  // empty counter.
  EXPECT_EQ(0, sim_.FixSim_LoadScenario((BinFolder() + "no-such.scenario").c_str()));
}

TEST_F(SimTest, JournalNeverHoldsAPasswordOrToken) {
  const fs::path file = TempFolder("journal") / "journal.txt";
  SetEnv("ZELK_SIM_JOURNAL", file.string());
  ASSERT_EQ(1, sim_.FixSim_LoadScenario((BinFolder() + "sim_test.scenario").c_str()));
  sim_.Fix_Close(sim_.Fix_Connect("127.0.0.1@9100/tcp", "user", "connpwd", 30));

  uint32_t s = Login("100001", "123456");
  const std::string token = sim_.Token(s);
  // Encoded separately to have the text to search for; the journal must hold neither the clear nor
  // the encoded form.
  const std::string encoded = sim_.Encoded("123456");
  sim_.Fix_ReleaseSession(s);
  s = sim_.Fix_AllocateSession(conn_);
  sim_.Fix_CreateReq(s, 410411);
  sim_.Fix_SetString(s, 9101, encoded.c_str());  // an encoded value in any field is a password
  sim_.Fix_SetToken(s, token.c_str());
  sim_.Fix_Run(s);
  // Field 9101 echoes the request, so reading it back would bring the encoded password into the
  // journal a second time, now as an answer.
  sim_.Item(s, 9101, 0);
  sim_.Fix_ReleaseSession(s);
  // The environment belongs to the whole process, so the variable is emptied here to keep later
  // tests from inheriting the file.
  SetEnv("ZELK_SIM_JOURNAL", "");
  ASSERT_EQ(1, sim_.FixSim_LoadScenario((BinFolder() + "sim_test.scenario").c_str()));

  const std::string sess = std::to_string(s);
  // The same rules hold for the journal in memory and for the file. The memory copy still has the
  // earlier calls, because loading a scenario does not clear it.
  for (const std::string& text : {sim_.Journal(), ReadAll(file)}) {
    for (const std::string& secret :
         {std::string("123456"), encoded, token, std::string("connpwd")})
      EXPECT_EQ(std::string::npos, text.find(secret)) << secret << " in\n" << text;
    EXPECT_NE(std::string::npos,
              text.find("Fix_Connect(\"127.0.0.1@9100/tcp\", \"user\", \"***\", 30)"));
    // Starts at the field number because the login's session number is no longer at hand: s was
    // reused for the second session.
    EXPECT_NE(std::string::npos, text.find(", 598, \"***\") -> 1"));
    EXPECT_NE(std::string::npos, text.find("Fix_SetString(" + sess + ", 9101, \"***\") -> 1"));
    EXPECT_NE(std::string::npos, text.find("Fix_SetToken(" + sess + ", \"***\") -> 1"));
    EXPECT_NE(std::string::npos, text.find("Fix_GetItem(" + sess + ", 9101, 8192, 0) -> \"***\""));
  }
}

TEST_F(SimTest, CountsOpenSessionsAndCalls) {
  uint32_t a = sim_.Fix_AllocateSession(conn_);
  uint32_t b = sim_.Fix_AllocateSession(conn_);
  EXPECT_EQ(openBefore_ + 2, sim_.FixSim_OpenSessions());
  EXPECT_EQ(1, sim_.Fix_ReleaseSession(a));
  EXPECT_EQ(0, sim_.Fix_ReleaseSession(a));  // twice is refused and not counted
  EXPECT_EQ(0, sim_.Fix_ReleaseSession(0));
  EXPECT_EQ(openBefore_ + 1, sim_.FixSim_OpenSessions());
  EXPECT_EQ(2, sim_.FixSim_CallCount("Fix_AllocateSession"));
  // Refused calls count as calls: the first release of a, the second one and the release of 0 make
  // 3, while only one session was closed.
  EXPECT_EQ(3, sim_.FixSim_CallCount("Fix_ReleaseSession"));
  const std::string journal = sim_.Journal();
  EXPECT_NE(std::string::npos, journal.find("Fix_AllocateSession(" + std::to_string(conn_) +
                                            ") -> " + std::to_string(b) + "\n"));
  EXPECT_NE(std::string::npos,
            journal.find("Fix_ReleaseSession(" + std::to_string(a) + ") -> 0\n"));

  sim_.FixSim_ClearJournal();
  EXPECT_EQ(0, sim_.FixSim_CallCount("Fix_ReleaseSession"));
  EXPECT_EQ(0, sim_.FixSim_Journal(nullptr, 0));
  // Clearing the journal resets the call counts but not the open sessions, so b is still open and
  // this release succeeds.
  EXPECT_EQ(1, sim_.Fix_ReleaseSession(b));
  EXPECT_EQ(openBefore_, sim_.FixSim_OpenSessions());

  char small[8];
  // The one journaled line is longer than the buffer. The return value gives the full length,
  // while the copy stops at 7 characters and the terminator.
  int full = sim_.FixSim_Journal(small, sizeof small);
  EXPECT_GT(full, 8);
  EXPECT_EQ(7u, std::strlen(small));
}

TEST_F(SimTest, FindsTheScenarioThroughTheEnvironmentThenBesideTheLibrary) {
  const fs::path dir = TempFolder("lookup");
  const fs::path named = dir / "named.scenario";
  std::ofstream(named, std::ios::binary) << "[counter]\nconnect = 0\n";
  SetEnv("ZELK_SIM_SCENARIO", named.string());
  ASSERT_EQ(1, sim_.FixSim_LoadScenario(nullptr));
  EXPECT_EQ(0u, sim_.Fix_Connect("127.0.0.1@9100/tcp", "user", "pwd", 30));
  // An empty value counts as not set, so the second instance below turns to the file beside
  // itself.
  SetEnv("ZELK_SIM_SCENARIO", "");

  // A copy elsewhere is a second instance with its own default file.
  const std::string file = FIXSIM_FILE_NAME;
  fs::copy_file(BinFolder() + file, dir / file);
  std::ofstream(dir / "FixApi.scenario", std::ios::binary) << "[counter]\nallocate = 0\n";
  DynLib copy;
  ASSERT_TRUE(copy.Open((dir / file).string()));
  Sim other;
  ASSERT_TRUE(other.Bind(copy));
  ASSERT_EQ(1, other.Fix_Initialize());
  uint32_t conn = other.Fix_Connect("127.0.0.1@9100/tcp", "user", "pwd", 30);
  ASSERT_NE(0u, conn);
  EXPECT_EQ(0u, other.Fix_AllocateSession(conn));

  fs::remove(dir / "FixApi.scenario");
  ASSERT_EQ(1, other.Fix_Initialize());  // no file: an empty counter
  // conn was opened before the second Fix_Initialize and must still work, now under the defaults,
  // where allocation succeeds.
  uint32_t s = other.Fix_AllocateSession(conn);
  ASSERT_NE(0u, s);
  ASSERT_EQ(1, other.Fix_CreateReq(s, 410413));
  other.Fix_Run(s);
  EXPECT_EQ(-1, other.Fix_GetCode(s));
  other.Fix_ReleaseSession(s);
  // The pointers in other lead into this copy and must not be called afterwards.
  copy.Close();
}

// Front function 716 of the example front machine: what the mapping fetches from 631007 and
// 631005, the example counter answers, and its answer rules read only the combined answer's
// columns.
TEST_F(SimTest, ExampleCounterAnswersWhatTheExampleMappingOf716Reads) {
  const std::string front = ZELK_FRONT_EXAMPLES;
  const zelk::IniFile mapping = zelk::IniFile::Load(front + "i_zelk_asyn.KWFront");
  ASSERT_TRUE(mapping.Exists());
  EXPECT_EQ("631007", mapping.ReadString("FunctionNo", "716", ""));
  ASSERT_EQ(1, sim_.FixSim_LoadScenario((front + "FixApi.scenario").c_str())) << sim_.Journal();
  const std::string token = LoginToken("100001", "123456");
  for (const char* function : {"631007", "631005"}) {
    SCOPED_TRACE(function);
    EXPECT_TRUE(mapping.SectionExists(std::string("RequestFields_716_") + function));
    const auto fields = mapping.ReadSection(std::string("AnswerFieldList_") + function);
    ASSERT_FALSE(fields.empty());
    uint32_t s = RunFunction(std::stoi(function), token.c_str());
    ASSERT_EQ(0, sim_.Fix_GetCode(s)) << sim_.ErrMsg(s);
    ASSERT_GT(sim_.Fix_GetCount(s), 0);
    for (int row = 0; row < sim_.Fix_GetCount(s); ++row) {
      for (const zelk::IniEntry& field : fields) {
        // Takes the number behind the first '|': "x|9101" gives 9101. Without a bar, npos + 1
        // wraps to 0 and the whole value is read. std::stoi throws when no number stands there,
        // which fails the test.
        const int code = std::stoi(field.value.substr(field.value.find('|') + 1));
        EXPECT_NE("", sim_.Item(s, code, row)) << field.key << " row " << row;
      }
    }
    sim_.Fix_ReleaseSession(s);
  }

  const std::vector<std::string> combined = {
      "FID_JYS",  "FID_ZQDM", "FID_ZQMC",  "FID_RZJEBL",    "FID_RQJEBL", "FID_JYZT",
      "FID_LX",   "FID_ZT",   "FID_XTZT",  "FID_ZQSL",      "FID_WTSL",   "FID_DJSL",
      "FID_CJSL", "FID_XQBL", "FID_KMCSL", "FID_JYZT631005"};
  std::vector<std::string> read;
  for (const zelk::IniEntry& rule : mapping.ReadSection("AnswerFields_716_631007")) {
    const size_t bar = rule.value.find('|');
    // Takes the text between the first and second '|': for "a|COL|b" the bars stand at 1 and 5, so
    // 3 characters from position 2 give "COL". Without a second bar the length is huge and substr
    // stops at the end.
    const std::string column = rule.value.substr(bar + 1, rule.value.find('|', bar + 1) - bar - 1);
    EXPECT_NE(combined.end(), std::find(combined.begin(), combined.end(), column)) << rule.key;
    read.push_back(column);
  }
  // Both lists are sorted because the rules may come in any order. Comparing them whole also
  // catches a column that is missing or read twice, which the check inside the loop cannot see.
  std::sort(read.begin(), read.end());
  std::vector<std::string> all = combined;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, read) << "every combined column becomes one front column";
}

TEST_F(SimTest, ManyThreadsUseTheirOwnSessionsAtOnce) {
  const std::string token = LoginToken();
  std::vector<std::thread> threads;
  // One slot for each thread, so the threads never write to the same element and need no lock; the
  // slots are read after all joins.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string mine = std::to_string(t) + "-" + std::to_string(i);
        uint32_t s = sim_.Fix_AllocateSession(conn_);
        sim_.Fix_CreateReq(s, 410411);
        sim_.Fix_SetString(s, 9101, mine.c_str());
        sim_.Fix_SetToken(s, token.c_str());
        // Odd threads call synchronously, even ones send and then wait up to a second, so both
        // paths run side by side. The && belongs to the second branch alone.
        bool ok = (t % 2) ? sim_.Fix_Run(s) : sim_.Fix_AsyncRun(s) && sim_.Fix_IsReplyed(s, 1000);
        char got[64] = {};
        sim_.Fix_GetItem(s, 9101, got, sizeof got, 0);
        if (!ok || mine != got) ++wrong[static_cast<size_t>(t)];
        sim_.Fix_ReleaseSession(s);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(std::vector<int>(8, 0), wrong);
  EXPECT_EQ(openBefore_, sim_.FixSim_OpenSessions());
}

}  // namespace
