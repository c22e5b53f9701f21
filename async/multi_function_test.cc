#include "async/multi_function.h"

#include <gtest/gtest.h>

#include "common/date_time.h"
#include "testing/log_capture.h"

namespace zelk {
namespace {

class MultiFunctionTest : public ::testing::Test {
 protected:
  MultiFunctionTest() : clock(EncodeDateTime(2024, 3, 1, 10, 0, 0, 0)), list(clock) {}

  // A combined request of front number frontId with counter requests gtIds; counts its
  // handler's runs.
  void AddEntry(int32_t frontId, std::vector<int32_t> gtIds) {
    auto e = std::make_unique<TKwFunctionReuest>(frontId, clock.Now());
    for (int32_t id : gtIds) e->AddGtRequest(id, "631007", -1);
    e->OnAllAnswered = [this](TKwFunctionReuest& entry) {
      ++handled;
      replies += static_cast<int>(entry.GtRequests.size());
    };
    list.Add(std::move(e));
  }

  ManualClock clock;
  TMultiFunctionReuestLst list;
  int handled = 0;
  int replies = 0;
};

TEST_F(MultiFunctionTest, HandlerRunsOnceWhenEveryCounterRequestHasItsReply) {
  AddEntry(5, {11, 12});
  EXPECT_TRUE(list.DoGtAnsEnvent(11, 3, 0, "abc", 3));
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(list.Count(), 1);
  // An error reply answers its counter request like a data reply.
  EXPECT_TRUE(list.DoGtAnsEnvent(12, 0, -60, nullptr, 0));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.DoGtAnsEnvent(11, 3, 0, "abc", 3));
  EXPECT_FALSE(list.DoGtAnsEnvent(12, 3, 0, "abc", 3));
  EXPECT_EQ(handled, 1);
}

TEST_F(MultiFunctionTest, UnknownReplyFilesNothingAndTheWalkDropsAnExpiredEntry) {
  testkit::LogCapture log;
  AddEntry(5, {11, 12});
  EXPECT_FALSE(list.DoGtAnsEnvent(99, 1, 0, "x", 1));
  EXPECT_EQ(list.Count(), 1);
  clock.Advance(20);  // not older than 20 s yet
  EXPECT_FALSE(list.DoGtAnsEnvent(99, 1, 0, "x", 1));
  EXPECT_EQ(list.Count(), 1);
  clock.Advance(0.5);
  EXPECT_FALSE(list.DoGtAnsEnvent(99, 1, 0, "x", 1));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(log.Count("TMultiFunctionReuestLst超时，删除相应的内容MsgID[5]"), 1);
  EXPECT_EQ(handled, 0);
}

TEST_F(MultiFunctionTest, WalkTriesTheNewestEntryFirstAndStopsWhereTheReplyBelongs) {
  AddEntry(5, {11, 12});
  clock.Advance(25);
  AddEntry(6, {13, 14});
  // Entry 6 takes its reply; the walk stops there and leaves expired entry 5 alone.
  EXPECT_TRUE(list.DoGtAnsEnvent(13, 1, 0, "x", 1));
  EXPECT_EQ(list.Count(), 2);
  // A reply for entry 5 reaches it, finds it expired and drops it with the reply.
  EXPECT_TRUE(list.DoGtAnsEnvent(11, 1, 0, "x", 1));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.DoGtAnsEnvent(14, 1, 0, "x", 1));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(MultiFunctionTest, FailingHandlerIsLoggedAndNeverEscapes) {
  testkit::LogCapture log;
  auto e = std::make_unique<TKwFunctionReuest>(5, clock.Now());
  e->AddGtRequest(11, "631007", -1);
  e->OnAllAnswered = [](TKwFunctionReuest&) { throw std::runtime_error("boom"); };
  list.Add(std::move(e));
  EXPECT_TRUE(list.DoGtAnsEnvent(11, 1, 0, "x", 1));
  EXPECT_EQ(log.Count("DoGtAnsEnvent -step[4]boom"), 1);
}

}  // namespace
}  // namespace zelk
