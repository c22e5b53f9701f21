/*
 * Checks the number sequence at its wrap and under several threads, and what a posted reply looks
 * like when it comes back out of the queue. SetLast moves the sequence next to its bound, which
 * spares drawing 268 million numbers.
 */
#include "async/async_records.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace zelk {
namespace {

TEST(MsgIdSequence, RunsFromOneToItsBoundThenStartsAgainAtOne) {
  MsgIdSequence ids;
  EXPECT_EQ(ids.NextMsgID(), 1);
  EXPECT_EQ(ids.NextMsgID(), 2);
  ids.SetLast(MsgIdSequence::MsgIDMax - 1);
  EXPECT_EQ(ids.NextMsgID(), 268435455);
  EXPECT_EQ(ids.NextMsgID(), 1);
  ids.SetLast(0xFFFFFFFFu);  // the unsigned counter itself wrapping
  EXPECT_EQ(ids.NextMsgID(), 1);
}

TEST(MsgIdSequence, ThreadsNeverShareANumber) {
  MsgIdSequence ids;
  constexpr int kThreads = 4, kEach = 5000;
  std::vector<std::vector<int32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread writes only to its own vector, and these exist before the threads start, so no
      // lock is needed.
      for (int i = 0; i < kEach; ++i) drawn[t].push_back(ids.NextMsgID());
    });
  for (auto& t : threads) t.join();
  std::set<int32_t> all;
  for (const auto& d : drawn) all.insert(d.begin(), d.end());
  // A number drawn twice would leave the set smaller than 20000.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

TEST(PostAsynAnswer, QueuesACopyOfAnAnswerOrAnErrorText) {
  struct Case {
    int32_t code;
    const char* data;
    int32_t len;
    int32_t wantCode;
    std::string wantData;
  };
  // The first length stops short of the text, so a copy up to the terminator would show as abcdef.
  const Case cases[] = {
      {0, "abcdef", 3, 0, "abc"},
      {0, "abc", 0, -61, "abc"},  // no bytes: an error, and an error is never 0
      {-60, "无查询结果", 0, -60, "无查询结果"},
      {-61, nullptr, 0, -61, ""},
  };
  for (const Case& c : cases) {
    TFrontAnwserQueue q;
    PostAsynAnswer(q, 7, c.code, c.data, c.len);
    std::unique_ptr<TAsynAnsMsg> r = q.Pop();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->MsgID, 7);
    EXPECT_EQ(r->Code, c.wantCode) << c.wantData;
    EXPECT_EQ(r->Data, c.wantData);
    EXPECT_EQ(r->Data.c_str()[r->Data.size()], '\0');  // a zero byte follows the copy
    EXPECT_EQ(r->PollCount, 0);
  }
}

}  // namespace
}  // namespace zelk
