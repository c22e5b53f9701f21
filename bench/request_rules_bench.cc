// Request field rules: a 20-entry request field map, with every rule form the request
// builder meets, evaluated against one front request. Reported per field.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/inter_public.h"
#include "mapping/mapping_tables.h"
#include "mapping/request_rules.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

using namespace zelk;

inline TFieldMapRec Rec(const std::string& col, const std::string& kind, const std::string& a1 = "",
                        const std::string& a2 = "", const std::string& a3 = "",
                        const std::string& a4 = "") {
  return MakeFieldMapRec(col, kind, a1, a2, a3, a4);
}

const TFieldMapList& FieldMap() {
  // Built on the first call, which BM_RequestFieldMap makes before its timed loop, so constructing
  // the records is not measured.
  static const TFieldMapList map = {
      Rec("FID_KHH", "fund_account", "", "", "1"),
      Rec("FID_ZJZH", "fund_account", "", "", "1"),
      Rec("FID_JYS", "exchange_type", "1", "exchange_type"),
      Rec("FID_ZQDM", "stock_code", "", "", "1"),
      Rec("FID_WTSL", "entrust_amount", "0"),
      Rec("FID_WTJG", "entrust_price", "0"),
      Rec("FID_MMLB", "<VALUES>0,9", "1", "entrust_bs", "1"),
      Rec("FID_RQ", "<FORMATDATETIME>", "yyyymmdd"),
      Rec("FID_KSRQ", "<INTTODATE>", "", "start_date"),
      Rec("FID_DDLX", "<SELECT>1=entrust_prop,2=stock_code", "0", "exchange_type"),
      Rec("FID_GDH", "<ISNULL>stock_account", "", "holder_account"),
      Rec("FID_JG", "<KPDECP>entrust_price", "0", "2"),
      Rec("FID_BZ", "<GETCOL>remark", "", "|,1"),
      Rec("FID_JE", "<ARITHMETIC>", "", "entrust_amount*entrust_price"),
      Rec("FID_XWH", "1,seat_no,stock_code", "0,X", "", "", "0,"),
      Rec("FID_LIST", "branch_no,op_station", "0,x"),
      Rec("FID_WTFS", "<WTFS>"),
      Rec("FID_CONST", "", "1"),
      Rec("FID_HBDM", "money_type", "0", "money_type"),
      Rec("FID_FX", "entrust_bs", "1"),
  };
  return map;
}

// Builds a pack of one row with 15 columns. stock_account is deliberately present but empty, so
// the FID_GDH entry, which names it beside holder_account, meets an empty value.
std::string RequestBytes() {
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"fund_account", "10001"},  {"exchange_type", "1"},       {"stock_code", "600000"},
      {"entrust_amount", "1000"}, {"entrust_price", "12.3456"}, {"entrust_bs", "1"},
      {"start_date", "20240105"}, {"entrust_prop", "0"},        {"stock_account", ""},
      {"holder_account", "A123"}, {"remark", "x|y|z"},          {"seat_no", "12345"},
      {"branch_no", "8"},         {"op_station", "PC;IP"},      {"money_type", "0"}};
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  // The column count comes from the same list that both loops below walk, so names and values stay
  // matched by position: all names first, then the single row's values.
  s.BeginData(static_cast<int32_t>(fields.size()), 1);
  for (const auto& f : fields) s.AddName(f.first);
  for (const auto& f : fields) s.AddValue(f.second);
  // The bytes are copied out with an explicit length because pack is destroyed on return.
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

void AddDict(TStrOrderList<std::string>& d, const std::string& key, const std::string& value) {
  // The pointer needs a name of its own: a unique_ptr cannot be copied, and Add is handed this
  // variable itself.
  auto v = std::make_unique<std::string>(value);
  d.Add(key, v);
}

void BM_RequestFieldMap(benchmark::State& state) {
  MappingTables t;
  // Keys join a dictionary name and a code with a comma. The request carries exchange_type 1 and
  // money_type 0, and both codes have an entry here; entrust_bs has none.
  AddDict(t.lstDict2GT, "exchange_type,1", "SH");
  AddDict(t.lstDict2GT, "exchange_type,2", "SZ");
  AddDict(t.lstDict2GT, "money_type,0", "RMB");
  const std::string bytes = RequestBytes();
  TUnpack request(true);
  // Opened once, outside the loop, so parsing stays out of the figures. bytes is declared before
  // request and therefore outlives it.
  request.Open(bytes.data(), static_cast<int32_t>(bytes.size()));
  const TFieldMapList& map = FieldMap();
  for (auto _ : state) {
    for (const TFieldMapRec& r : map) {
      std::string v =
          GetFiledByConfig(t, request, r.sKWField, r.sDefaultValue, r.sDic, r.sNotNull, r.sComStr);
      // Keeps the compiler from discarding a result that nothing else reads.
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(map.size()));
  // kIsRate divides the evaluations by the elapsed time and kInvert turns that over into seconds
  // per field. With 20 entries, 1000 iterations in 0.01 s are 20000 evaluations, or 5e-7 s each.
  state.counters["s_per_field"] =
      benchmark::Counter(static_cast<double>(state.iterations() * map.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RequestFieldMap);

}  // namespace
