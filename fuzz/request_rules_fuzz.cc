// Fuzzes the request rules: one rule record (rule, def, dic, notnull, list) and a front
// request, both taken from the input, through GetFiledByConfig, EvalArithmetic and the
// dictionaries. Only zelk::Error may leave them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "common/error.h"
#include "fuzz/fuzz_input.h"
#include "log/write_log.h"
#include "mapping/dictionary.h"
#include "mapping/mapping_tables.h"
#include "mapping/request_rules.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

using namespace zelk;

const char* const kTags[] = {"",         "<FORMATDATETIME>", "<INTTODATE>", "<VALUES>",
                             "<WTFS>",   "<SELECT>",         "<ISNULL>",    "<KPDECP>",
                             "<GETCOL>", "<ARITHMETIC>",     "1,",          "a,b"};
const char* const kNames[] = {"a", "b", "exchange_type", "stock_code", "price", "x"};

void AddDict(TStrOrderList<std::string>& d, const std::string& key, const std::string& value) {
  auto v = std::make_unique<std::string>(value);
  d.Add(key, v);
}

// Dictionaries with every kind of entry, shared by all runs (only read by them).
MappingTables& Tables() {
  static MappingTables* t = [] {
    auto* m = new MappingTables;
    for (auto* d : {&m->lstDict2GT, &m->lstDict2KW}) {
      AddDict(*d, "exchange_type,1", "SH");
      AddDict(*d, "exchange_type,8", "NULL");
      AddDict(*d, "exchange_type,9", "error");
      AddDict(*d, "exchange_type,FieldValue", "stock_code");
      AddDict(*d, "exchange_type,AddDicField", "a");
      AddDict(*d, "exchange_type,5,1", "X");
      AddDict(*d, "d,AddDicField", "2#b");
      AddDict(*d, "d,default", "D");
    }
    return m;
  }();
  return *t;
}

using fuzz::Item;

std::string Name(FuzzedDataProvider& in) { return fuzz::Name(in, kNames); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Log texts are dropped: kept ones would pile up across runs and look like leaks.
  InstallLogWriter(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::string rule = kTags[in.ConsumeIntegralInRange<size_t>(0, std::size(kTags) - 1)];
  rule += in.ConsumeRandomLengthString(64);
  const std::string def = in.ConsumeRandomLengthString(64);
  const std::string dic = in.ConsumeBool() ? Name(in) : in.ConsumeRandomLengthString(64);
  const std::string notNull = in.ConsumeBool() ? "1" : in.ConsumeRandomLengthString(8);
  const std::string list = in.ConsumeRandomLengthString(32);

  // The request: either raw bytes, which the reader may refuse, or a pack of fuzzed shape.
  TUnpack request(true);
  bool opened = false;
  if (in.ConsumeBool()) {
    const std::string raw = in.ConsumeRemainingBytesAsString();
    try {
      request.Open(raw.data(), static_cast<int32_t>(raw.size()));
      opened = true;
    } catch (const Error&) {
    }
  } else {
    const int cols = in.ConsumeIntegralInRange<int>(1, 6);
    const int rows = in.ConsumeIntegralInRange<int>(0, 2);
    TPack pack(true);
    TPackSection& s = pack.Section(0);
    s.BeginData(cols, rows);
    for (int i = 0; i < cols; ++i) s.AddName(Name(in));
    for (int i = 0; i < cols * rows; ++i) s.AddValue(Item(in, 24));
    request.Open(static_cast<const char*>(pack.Buffer()), pack.Position());
    opened = true;
  }
  if (!opened) return 0;

  MappingTables& t = Tables();
  try {
    (void)GetFiledByConfig(t, request, rule, def, dic, notNull, list);
  } catch (const Error&) {
  }
  try {
    (void)EvalArithmetic(rule, request);
  } catch (const Error&) {
  }
  try {
    (void)DictConvert2Gt(t, request, dic, def);
  } catch (const Error&) {
  }
  (void)DictConvert2KW(t, request, dic, def, &request);
  return 0;
}
