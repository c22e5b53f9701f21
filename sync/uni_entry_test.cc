#include "sync/uni_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/error.h"
#include "gateway/connect_info.h"
#include "pack/pack.h"

namespace zelk {
namespace {

// An open connection record and empty mapping tables: every function is refused with -61
// before any gateway call.
class UniEntryBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MutexLock lock(&g.ConnectList.ConnectLock);
    conn = g.ConnectList.GetConnectID(TConnectInfo{});
    TPack pack(true);
    pack.Section(0).BeginData(1, 1);
    pack.Section(0).AddName("fund_account");
    pack.Section(0).AddValue("100001");
    request.assign(pack.Buffer(), static_cast<size_t>(pack.Position()));
  }

  // The request is parsed in place, so every call gets a fresh copy.
  int Call(char** buf, int32_t* size, int32_t* len) {
    std::string data = request;
    return UniEntry(g, t, caches, so, 301, conn, &data[0], static_cast<int32_t>(data.size()), buf,
                    size, len);
  }

  Gateway g;
  MappingTables t;
  MappingCaches caches;
  SyncObjects so;
  int conn = -1;
  std::string request;
};

TEST_F(UniEntryBuffers, NullBufferWithRoomIsRefusedAndLeftAsItWas) {
  for (int32_t claimed : {1, 4096}) {
    char* buf = nullptr;
    int32_t size = claimed;
    int32_t len = -7;
    try {
      Call(&buf, &size, &len);
      FAIL() << "nothing raised for " << claimed;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "UniEntry:AnsBuf is NULL but AnsSize is " + std::to_string(claimed));
    }
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(size, claimed);
    EXPECT_EQ(len, -7);
  }
}

// A host without a buffer of its own gets one from the shared heap, and frees it.
TEST_F(UniEntryBuffers, NullBufferWithoutRoomIsAllocatedForTheAnswer) {
  for (int32_t claimed : {0, -1}) {
    char* buf = nullptr;
    int32_t size = claimed;
    int32_t len = 0;
    EXPECT_EQ(Call(&buf, &size, &len), -61);
    ASSERT_NE(buf, nullptr) << claimed;
    EXPECT_GT(size, len);
    const std::string answer(buf, static_cast<size_t>(len));
    EXPECT_EQ(answer.substr(0, 17), std::string("    2\x01         1\x01"));
    EXPECT_NE(answer.find("error_info"), std::string::npos);
    std::free(buf);
  }
}

}  // namespace
}  // namespace zelk
