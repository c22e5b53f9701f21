#include "sim/journal.h"

#include <gtest/gtest.h>

#include <string>

namespace zelk::sim {
namespace {

// Each name keeps a count of its own, however close the names (the table tells them apart by
// a few bytes and the length).
TEST(JournalTest, EveryEntryPointCountsApart) {
  const char* names[] = {"Fix_Run",
                         "Fix_AsyncRun",
                         "Fix_SetString",
                         "Fix_SetLong",
                         "Fix_SetDouble",
                         "Fix_GetItem",
                         "Fix_GetLong",
                         "Fix_GetDouble",
                         "Fix_GetCode",
                         "Fix_GetCount",
                         "Fix_SetWTFS",
                         "Fix_SetFBDM",
                         "Fix_SetDestFBDM",
                         "FixSim_LoadScenario",
                         "FixSim_LoadScenarioText",
                         "Fix_IsReplyed",
                         "Fix_AllocateSession",
                         "Fix_ReleaseSession",
                         "Fix_Unknown",
                         "",
                         "Fix"};
  Journal j;
  j.KeepInMemory(false);
  for (size_t i = 0; i < std::size(names); ++i)
    for (size_t n = 0; n <= i; ++n) j.Count(names[i]);
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(j.CallCount(std::string(names[i])), static_cast<int>(i + 1)) << names[i];
  j.Clear();
  EXPECT_EQ(j.CallCount("Fix_Run"), 0);
  EXPECT_EQ(j.CallCount("Fix_Unknown"), 0);
}

// A name is found by its text's address first: copies of one name count together, and two
// names at one address (one a prefix of the other) count apart.
TEST(JournalTest, CountsByNameWhereverItsTextLies) {
  const std::string copies[] = {"Fix_Run", "Fix_Run"};
  const char both[] = "Fix_GetCountX";
  Journal j;
  j.KeepInMemory(false);
  for (int round = 0; round < 3; ++round) {
    for (const std::string& c : copies) j.Count(c);
    j.Count(std::string_view(both, 12));  // "Fix_GetCount"
    j.Count(both);
  }
  EXPECT_EQ(j.CallCount("Fix_Run"), 6);
  EXPECT_EQ(j.CallCount("Fix_GetCount"), 3);
  EXPECT_EQ(j.CallCount("Fix_GetCountX"), 3);
}

}  // namespace
}  // namespace zelk::sim
