// Fuzzes the request rules: every entry of [RequestFields] (a field-map entry as the mapping
// file writes it) evaluated against the front request of [Request], with the dictionaries
// of [Dict2GT] and [Dict2KW], through GetFiledByConfig, EvalArithmetic and the dictionary
// conversions. The request is read as UniEntry reads it. Only zelk::Error may leave them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/ini_file.h"
#include "fuzz/text_input.h"
#include "log/write_log.h"
#include "mapping/dictionary.h"
#include "mapping/mapping_tables.h"
#include "mapping/request_rules.h"

namespace {

using namespace zelk;

constexpr size_t kMaxRules = 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Log texts are dropped: kept ones would pile up across runs and look like leaks.
  InstallLogWriter(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const IniFile ini = IniFile::FromText(std::string(reinterpret_cast<const char*>(data), size));
  MappingTables t;
  fuzz::AddDictionary(t.lstDict2GT, ini.ReadSection("Dict2GT"));
  fuzz::AddDictionary(t.lstDict2KW, ini.ReadSection("Dict2KW"));
  fuzz::RequestReader request;
  if (!request.Open(fuzz::PackText(ini.ReadSection("Request"), 3))) std::abort();
  TUnpack& r = request.Reader();

  const std::vector<IniEntry> rules = ini.ReadSection("RequestFields");
  for (size_t i = 0; i < rules.size() && i < kMaxRules; ++i) {
    const TFieldMapRec rec = fuzz::FieldMapEntry(rules[i]);
    try {
      (void)GetFiledByConfig(t, r, rec.sKWField, rec.sDefaultValue, rec.sDic, rec.sNotNull,
                             rec.sComStr);
    } catch (const Error&) {
    }
    for (const char* expression : {rec.sKWField, rec.sDic}) {
      try {
        (void)EvalArithmetic(expression, r);
      } catch (const Error&) {
      }
    }
    try {
      (void)DictConvert2Gt(t, r, rec.sDic, rec.sDefaultValue);
    } catch (const Error&) {
    }
    (void)DictConvert2KW(t, r, rec.sDic, rec.sDefaultValue, &r);
  }
  return 0;
}
