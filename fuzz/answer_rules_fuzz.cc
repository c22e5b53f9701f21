// Fuzzes the answer rules and the answer assembly of front function 301: the entries of
// [AnswerFields] (as the mapping file writes them), with [SPRule], [FilterRec] and [Dict2KW],
// turn the counter rows of [Answer] into a front answer, the front request being [Request]
// read as UniEntry reads it. Only zelk::Error may leave the rules, and a finished answer
// reads back as a pack unless the input itself holds a separator byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/ini_file.h"
#include "fuzz/text_input.h"
#include "log/write_log.h"
#include "mapping/answer_assembly.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

using namespace zelk;

constexpr size_t kMaxColumns = 12;
constexpr int kFrontFunction = 301;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Log texts are dropped: kept ones would pile up across runs and look like leaks.
  InstallLogWriter(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const IniFile ini = IniFile::FromText(text);
  MappingTables t;
  fuzz::AddNameValues(t.lstSPRule, ini.ReadSection("SPRule"));
  t.lstSPRule.Sort();
  fuzz::AddNameValues(t.lstFilterRec, ini.ReadSection("FilterRec"));
  fuzz::AddDictionary(t.lstDict2KW, ini.ReadSection("Dict2KW"));

  TFieldMapList map;
  for (const IniEntry& e : ini.ReadSection("AnswerFields")) {
    if (map.size() == kMaxColumns) break;
    map.push_back(fuzz::FieldMapEntry(e));
  }
  if (map.empty()) return 0;

  fuzz::RequestReader request;
  if (!request.Open(fuzz::PackText(ini.ReadSection("Request"), 2))) std::abort();
  // The intermediate answer: exact names, as UniEntry's intermediate reader has them.
  const std::string answerBytes = fuzz::PackText(ini.ReadSection("Answer"), 6);
  TUnpack answer(true);
  answer.Open(answerBytes.data(), static_cast<int32_t>(answerBytes.size()));

  for (const TFieldMapRec& rec : map) {
    answer.Section(0).First();
    if (answer.Section(0).Eof()) break;
    try {
      (void)GetAnswerFieldValue(t, kFrontFunction, request.Reader(), answer, rec);
    } catch (const Error&) {
    }
  }

  // Into a small buffer from the heap, as a host hands one over.
  TPack out(false);
  out.Attach(static_cast<char*>(std::malloc(16)), 16);
  bool finished = false;
  try {
    answer.Section(0).First();
    DealAnswerPack(t, request.Reader(), answer, out, map, kFrontFunction);
    finished = true;
  } catch (const Error&) {
  }
  if (finished && std::memchr(data, '\x01', size) == nullptr) {
    TUnpack back(true);
    try {
      back.Open(out.Buffer(), out.Position());
    } catch (const Error&) {
      std::abort();
    }
    if (back.Section(0).Cols() != static_cast<int32_t>(map.size())) std::abort();
  }
  std::free(out.Buffer());
  return 0;
}
