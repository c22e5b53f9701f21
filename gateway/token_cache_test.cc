/*
 * Tests the token cache's matching and replacement rules, and the account table against the line
 * list it stands for. Expected answers come partly from SameText and TStringListEx themselves, so
 * a change in those helpers has to be matched by the containers. Each test builds its own
 * containers and shares no state with the others.
 */
#include "gateway/token_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/inter_public.h"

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
  // Removal goes through the same case-insensitive key, here with a third spelling.
  c.SetToken("Abc", "", nullptr);
  EXPECT_FALSE(c.Get("abc", e));
}

TEST(TokenCache, FailureMarkerIsKeptApartFromTokens) {
  TokenCache c;
  c.SetFailureMarker("a1", "a1|09:30:00", 45000.5);
  TokenCache::Entry e;
  ASSERT_TRUE(c.Get("a1", e));
  EXPECT_TRUE(e.failureMarker);
  // 45000.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(e.failedAt, 45000.5);
  // Storing a token replaces the whole entry, marker flag included, and the count stays at one.
  c.SetToken("a1", "T", nullptr);
  ASSERT_TRUE(c.Get("a1", e));
  EXPECT_FALSE(e.failureMarker);
  EXPECT_EQ(c.Count(), 1);
}

// The cache finds an account exactly when SameText calls it the one stored, GBK characters
// whose second byte looks like a letter included.
TEST(TokenCache, FindsWhatSameTextMatches) {
  struct Case {
    std::string stored, asked;
  };
  // The literals are split after \x81 because a following "a" or "b" would be read as another hex
  // digit. The list covers equal, different, longer and empty names, and a lone lead byte at the
  // end.
  const Case cases[] = {
      {"abc", "ABC"},
      {"abc", "abd"},
      {"abc", "abcd"},
      {"", ""},
      {"", "a"},
      {"\x81"
       "a",
       "\x81"
       "A"},
      {"a\x81", "A\x81"},
      {"\xD5\xC5z", "\xD5\xC5Z"},
      {"\xD5\xC5", "\xD5\xE5"},
      {"a\x81"
       "b",
       "A\x81"
       "b"},
      {"1a2B", "1A2b"},
      {"\x81", "\x81"},
  };
  for (const Case& c : cases) {
    TokenCache cache;
    cache.SetToken(c.stored, "T", nullptr);
    TokenCache::Entry e;
    EXPECT_EQ(cache.Get(c.asked, e), SameText(c.stored, c.asked)) << c.stored << " / " << c.asked;
    cache.Remove(c.asked);
    // Remove must match as Get does: the entry goes when the names are the same and stays
    // otherwise.
    EXPECT_EQ(cache.Count(), SameText(c.stored, c.asked) ? 0 : 1) << c.stored << " / " << c.asked;
  }
}

TEST(TokenCache, OneEntryPerAccountWhateverItsCase) {
  TokenCache c;
  c.SetToken("abc", "T1", nullptr);
  c.SetFailureMarker("ABC", "ABC|09:30:00", 1.0);
  c.SetToken("aBc", "T2", nullptr);
  c.SetToken("other", "T3", nullptr);
  // Three spellings of "abc" share one entry, and "other" is the second.
  EXPECT_EQ(c.Count(), 2);
  TokenCache::Entry e;
  ASSERT_TRUE(c.Get("ABC", e));
  EXPECT_EQ(e.value, "T2");
  EXPECT_FALSE(e.failureMarker);
  c.Clear();
  EXPECT_EQ(c.Count(), 0);
  EXPECT_FALSE(c.Get("other", e));
}

// The table answers what the list of lines it stands for answers, over random writes and
// reads of names and values that hold "=" or are empty.
TEST(AccountTable, AnswersAsItsListOfLines) {
  // "a", "a=b", "a=" and "a==b" are all indexed under "a", while "", "=a" and "=" share the empty
  // name. These collisions make the first and last lines of a name differ.
  const std::vector<std::string> names = {"", "a", "A", "b", "a=b", "a=", "=a", "a==b", "="};
  const std::vector<std::string> values = {"1", "2", "", "3=4", "=5"};
  // The fixed seed repeats the same sequence in every run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int run = 0; run < 50; ++run) {
    AccountTable table;
    TStringListEx list;
    for (int step = 0; step < 40; ++step) {
      const std::string& name = names[random() % names.size()];
      if (random() % 2 == 0) {
        const std::string& value = values[random() % values.size()];
        table.SetItemValue(name, value);
        list.SetItemValue(name, value);
      }
      // Every name is read after every step, because a write under one name can change the answer
      // for another.
      for (const std::string& n : names)
        ASSERT_EQ(table.GetItemValue(n), list.GetItemValue(n)) << "run " << run << ", " << n;
    }
  }
}

TEST(AccountTable, LastWriteWinsAndNamesAreExact) {
  AccountTable t;
  t.SetItemValue("acc", "K1");
  t.SetItemValue("acc", "K2");
  EXPECT_EQ(t.GetItemValue("acc"), "K2");
  // Unlike the token cache, this table tells upper and lower case apart.
  EXPECT_EQ(t.GetItemValue("ACC"), "");
}

}  // namespace
}  // namespace zelk
