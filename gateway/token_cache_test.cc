#include "gateway/token_cache.h"

#include <gtest/gtest.h>

namespace zelk {
namespace {

TEST(TokenCache, AccountsMatchIgnoringCaseAndAnEmptyTokenRemoves) {
  TokenCache c;
  std::string pwd = "123456";
  c.SetToken("abc", "T1", &pwd);
  TokenCache::Entry e;
  ASSERT_TRUE(c.Get("ABC", e));
  EXPECT_EQ(e.value, "T1");
  EXPECT_TRUE(e.hasPasswordHash);
  EXPECT_EQ(e.passwordHash, PasswordHash("123456"));
  EXPECT_NE(e.passwordHash, PasswordHash("123457"));
  c.SetToken("Abc", "", nullptr);
  EXPECT_FALSE(c.Get("abc", e));
}

TEST(TokenCache, FailureMarkerIsKeptApartFromTokens) {
  TokenCache c;
  c.SetFailureMarker("a1", "a1|09:30:00", 45000.5);
  TokenCache::Entry e;
  ASSERT_TRUE(c.Get("a1", e));
  EXPECT_TRUE(e.failureMarker);
  EXPECT_EQ(e.failedAt, 45000.5);
  c.SetToken("a1", "T", nullptr);
  ASSERT_TRUE(c.Get("a1", e));
  EXPECT_FALSE(e.failureMarker);
  EXPECT_EQ(c.Count(), 1);
}

TEST(AccountTable, LastWriteWinsAndNamesAreExact) {
  AccountTable t;
  t.SetItemValue("acc", "K1");
  t.SetItemValue("acc", "K2");
  EXPECT_EQ(t.GetItemValue("acc"), "K2");
  EXPECT_EQ(t.GetItemValue("ACC"), "");
}

}  // namespace
}  // namespace zelk
