// Front answer assembly: 100 counter rows through a 20-column answer field map with a mix
// of kinds and tags, one row filter and one dictionary column. Reported per counter row.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/inter_public.h"
#include "mapping/answer_assembly.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

using namespace zelk;

constexpr int kRows = 100;

inline TFieldMapRec Rec(const std::string& col, const std::string& kind, const std::string& a1 = "",
                        const std::string& a2 = "", const std::string& a3 = "",
                        const std::string& a4 = "") {
  return MakeFieldMapRec(col, kind, a1, a2, a3, a4);
}

// Builds the counter's reply as packed bytes: the column and row counts first, then the 12 names,
// then the values row by row. Each row must add its values in the order of cols, since nothing but
// position ties a value to its name.
std::string CounterAnswer() {
  const std::vector<std::string> cols = {"FID_ZQDM", "FID_ZQMC", "FID_JYS",  "FID_MMLB",
                                         "FID_WTSL", "FID_WTJG", "FID_CJSL", "FID_CJJE",
                                         "FID_WTRQ", "FID_WTSJ", "FID_ZT",   "FID_BZ"};
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(static_cast<int32_t>(cols.size()), kRows);
  for (const std::string& c : cols) s.AddName(c);
  for (int i = 0; i < kRows; ++i) {
    s.AddValue(std::to_string(600000 + i));
    s.AddValue("浦发银行");
    s.AddValue(i % 2 ? "SH" : "SZ");
    s.AddValue(i % 3 ? "1" : "2");
    s.AddValue(std::to_string(100 * (i + 1)));
    s.AddValue("12.500");
    // Ten of the 100 rows (i = 0, 10, ... 90) carry 0, the value that the filter record for 301
    // compares this column with.
    s.AddValue(i % 10 == 0 ? "0" : std::to_string(100 * i));
    s.AddValue(std::to_string(1250.0 * i));
    s.AddValue("2024-01-05");
    s.AddValue("09:30:00");
    s.AddValue(std::to_string(i % 4));
    // Padded on both sides so that the <TRIM> column has something to remove.
    s.AddValue("  RMB  ");
  }
  // Copied out by length, because the buffer belongs to the local pack.
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

// The front's request supplies fund_account and position_str, which the map reads beside the
// counter's columns.
std::string FrontRequest() {
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(3, 1);
  s.AddName("fund_account");
  s.AddName("request_num");
  s.AddName("position_str");
  s.AddValue("10001");
  s.AddValue("100");
  s.AddValue("5");
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

void BM_DealAnswerPack(benchmark::State& state) {
  MappingTables t;
  for (const char* line : {"SH=1", "SZ=2", "default=9"}) {
    // Each line splits at '=': "SH=1" is filed under "exchange_type,SH" with the value "1".
    auto v = std::make_unique<std::string>(GetSplitField(line, 1, '='));
    t.lstDict2KW.Add("exchange_type," + GetSplitField(line, 0, '='), v);
  }
  t.lstFilterRec.Add("<301>=FID_CJSL|=|0|");
  // The bs_text and big records in the map carry no arguments; these two rules bear their names
  // and the function number 301, which is also passed to DealAnswerPack.
  t.lstSPRule.Add("301|bs_text=FID_MMLB,1/2|#B|#S|");
  t.lstSPRule.Add("301|big=FID_WTSL,5000|#Y|#N|1");

  const TFieldMapList map = {
      Rec("stock_code", "1", "FID_ZQDM"),
      Rec("stock_name", "1", "FID_ZQMC", "", "<SPACE>"),
      Rec("exchange_type", "1", "FID_JYS", "", "exchange_type"),
      Rec("fund_account", "2", "fund_account", "0"),
      Rec("entrust_amount", "3", "FID_WTSL*#1"),
      Rec("entrust_price", "1", "FID_WTJG", "0", "<FLOAT>"),
      Rec("business_amount", "3", "FID_CJSL<DIV>#100", "0"),
      Rec("FID_CJJE", "4", "", "0"),
      Rec("money_type", "<TRIM>", "FID_BZ"),
      Rec("signed_amount", "<ABS>", "FID_WTSL", "", "FID_MMLB", "1=-,2=+"),
      Rec("code_tail", "<RIGHTSTR>", "FID_ZQDM", "", "3"),
      Rec("entrust_date", "<FORMAT>", "FID_WTRQ"),
      Rec("entrust_time", "<COPYANDSTRREPLACE>", "FID_WTSJ", "", "1-0-:-"),
      Rec("bs_text", "<SPEX>"),
      Rec("big", "<SP>"),
      Rec("status", "<DIC>", "FID_ZT,FID_MMLB", "?", "0,*:new;1,1:part;*,*:<Field>FID_ZT"),
      Rec("market", "<SELECTEX>", "FID_JYS", "<DEAL>", "SH=:#1/SZ=:#2/<ELSE>:#0"),
      Rec("total", "<ARITEX>", "FID_WTSL*FID_WTJG+#0.5"),
      Rec("position_str", "<POSTR>", "position_str"),
      Rec("remark", "", "", "-"),
  };

  // The byte strings are declared before the unpackers opened on them, so they outlive both.
  const std::string answerBytes = CounterAnswer();
  const std::string requestBytes = FrontRequest();
  TUnpack answer(true);
  TUnpack request(true);
  answer.Open(answerBytes.data(), static_cast<int32_t>(answerBytes.size()));
  request.Open(requestBytes.data(), static_cast<int32_t>(requestBytes.size()));
  // One output pack serves all iterations, so its construction stays out of the timing.
  TPack out(true);

  for (auto _ : state) {
    // Every iteration reads the same answer again, so its cursor goes back to the first row.
    answer.Section(0).First();
    DealAnswerPack(t, request, answer, out, map, 301);
    benchmark::DoNotOptimize(out.Buffer());
  }
  // Rate and inversion together give time per counter row: an iteration of 50 us would show as 500
  // ns. The divisor is the 100 rows read, whatever number is written.
  state.counters["row"] = benchmark::Counter(
      kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DealAnswerPack);

}  // namespace
