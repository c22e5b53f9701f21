// The login tables a request reads: a connection's token cache and the account table, holding
// one customer or the many a busy front machine serves. A lookup should cost the same at both
// sizes: every order of every customer makes them.
#include <benchmark/benchmark.h>

#include <string>

#include "gateway/token_cache.h"

namespace {

std::string Account(int i) { return "10" + std::to_string(100000 + i); }

void BM_TokenGet(benchmark::State& state) {
  zelk::TokenCache cache;
  const int n = static_cast<int>(state.range(0));
  const std::string password = "123456";
  for (int i = 0; i < n; ++i) cache.SetToken(Account(i), "token" + std::to_string(i), &password);
  const std::string asked = Account(n - 1);  // the one a walk would find last
  zelk::TokenCache::Entry e;
  for (auto _ : state) benchmark::DoNotOptimize(cache.Get(asked, e));
}
BENCHMARK(BM_TokenGet)->Arg(1)->Arg(10000);

void BM_AccountGet(benchmark::State& state) {
  zelk::AccountTable table;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) table.SetItemValue(Account(i), "9" + std::to_string(i));
  const std::string asked = Account(n - 1);
  for (auto _ : state) benchmark::DoNotOptimize(table.GetItemValue(asked));
}
BENCHMARK(BM_AccountGet)->Arg(1)->Arg(10000);

}  // namespace
