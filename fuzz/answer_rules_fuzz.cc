// Fuzzes the answer rules and the answer assembly: one field-map entry (kind, a1..a4), a
// counter answer and a front request, all taken from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/inter_public.h"
#include "fuzz/fuzz_input.h"
#include "mapping/answer_assembly.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

using namespace zelk;

const char* const kKinds[] = {
    "",        "1",          "2",         "3",      "4",    "5",        "<TRIM>",
    "<ABS>",   "<RIGHTSTR>", "<FORMAT>",  "<SPEX>", "<SP>", "<ARITEX>", "<COPYANDSTRREPLACE>",
    "<POSTR>", "<DIC>",      "<SELECTEX>"};
const char* const kNames[] = {"a", "b", "c", "FID_BETA", "bs", "request_num", "pos"};

using fuzz::Item;

std::string Name(FuzzedDataProvider& in) { return fuzz::Name(in, kNames); }

// A V1 pack of fuzzed shape written with TPack; the bytes.
std::string FuzzedPack(FuzzedDataProvider& in, int maxRows) {
  const int cols = in.ConsumeIntegralInRange<int>(1, 5);
  const int rows = in.ConsumeIntegralInRange<int>(0, maxRows);
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(cols, rows);
  for (int i = 0; i < cols; ++i) s.AddName(Name(in));
  for (int i = 0; i < cols * rows; ++i) s.AddValue(Item(in, 24));
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);

  TFieldMapRec rec;
  StrToCharBuf(rec.sFieldName, 63, Name(in));
  const std::string kind = in.ConsumeBool()
                               ? kKinds[in.ConsumeIntegralInRange<size_t>(0, std::size(kKinds) - 1)]
                               : in.ConsumeRandomLengthString(20);
  StrToCharBuf(rec.sKWField, 63, kind);
  StrToCharBuf(rec.sDefaultValue, 63, in.ConsumeRandomLengthString(63));
  StrToCharBuf(rec.sDic, 63, in.ConsumeRandomLengthString(63));
  StrToCharBuf(rec.sNotNull, 128, in.ConsumeRandomLengthString(128));
  StrToCharBuf(rec.sComStr, 63, in.ConsumeRandomLengthString(63));

  MappingTables t;
  t.lstSPRule.Add("301|" + std::string(rec.sFieldName) + "=" + in.ConsumeRandomLengthString(64));
  t.lstFilterRec.Add("<301>=" + in.ConsumeRandomLengthString(48));
  for (int i = 0; i < 3; ++i) {
    auto value = std::make_unique<std::string>(in.ConsumeRandomLengthString(16));
    t.lstDict2KW.Add(in.ConsumeRandomLengthString(32), value);
  }

  const std::string requestBytes = FuzzedPack(in, 1);
  const std::string answerBytes = FuzzedPack(in, 4);
  TUnpack request(true);
  TUnpack answer(true);
  request.Open(requestBytes.data(), static_cast<int32_t>(requestBytes.size()));
  answer.Open(answerBytes.data(), static_cast<int32_t>(answerBytes.size()));

  try {
    if (!answer.Section(0).Eof()) GetAnswerFieldValue(t, 301, request, answer, rec);
  } catch (const Error&) {
  }
  TPack out(true);
  const TFieldMapList map = {rec, rec};
  try {
    answer.Section(0).First();
    DealAnswerPack(t, request, answer, out, map, 301);
  } catch (const Error&) {
  }
  return 0;
}
