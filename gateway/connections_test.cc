/*
 * Checks that the connection limit holds when two threads compete for the last record. The Fix API
 * is replaced by stubs that succeed at once, so AddConnect runs whole without a counter.
 */
#include "gateway/connections.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "common/error.h"

namespace zelk {
namespace {

// Starts at 1 because AddConnect takes a handle of 0 as a failed connect.
std::atomic<uint32_t> g_nextHandle{1};

int Ok2(const char*, const char*) { return 1; }
int Ok4(const char*, const char*, const char*, const char*) { return 1; }
FixApi::Handle Connect(const char*, const char*, const char*, int) { return g_nextHandle++; }
int SetAutoReconnect(FixApi::Handle, int) { return 1; }

struct ConnectionsTest : ::testing::Test {
  ConnectionsTest() {
    g.api.Fix_SetAppInfo = Ok2;
    g.api.Fix_SetDefaultInfo = Ok4;
    g.api.Fix_Connect = Connect;
    g.api.Fix_SetAutoReconnect = SetAutoReconnect;
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.sHost, "10.1.1.1");
    info.iPort = 9100;
  }
  Gateway g;
  TConnectInfo info;
};

TEST_F(ConnectionsTest, HostThreadsRacingForTheLastRecordMakeNoMoreThan128) {
  for (int i = 0; i < TConnectList::kMaxConnections - 1; ++i) AddConnect(g, info);

  std::atomic<int> refused{0};
  auto add = [&] {
    try {
      AddConnect(g, info);
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "超出最大连接数");
      ++refused;
    }
  };
  std::thread a, b;
  {
    // Both threads see 127 records before either may claim one.
    platform::MutexLock hold(&g.ConnectList.ConnectLock);
    a = std::thread(add);
    b = std::thread(add);
    // Gives both threads time to pass the unlocked count check and block on ConnectLock. Only the
    // second check, made under the lock, can then refuse one of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  a.join();
  b.join();
  EXPECT_EQ(g.ConnectList.Count(), TConnectList::kMaxConnections);
  EXPECT_EQ(refused.load(), 1);
}

}  // namespace
}  // namespace zelk
