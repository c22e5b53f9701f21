// Fuzzes the mapping file loader: the input is written as the mapping file, loaded, and
// every field map, answer field list and route it names is read and evaluated against a
// small request. Only zelk::Error may leave the request-side calls.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "log/write_log.h"
#include "mapping/mapping_file.h"
#include "mapping/mapping_tables.h"
#include "mapping/request_rules.h"
#include "mapping/routing.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

using namespace zelk;

std::string Folder() {
  static const std::string folder = [] {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zelk_mapping_load_fuzz_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
  }();
  return folder;
}

TUnpack& Request() {
  static TUnpack* request = [] {
    TPack pack(true);
    TPackSection& s = pack.Section(0);
    const char* const names[] = {"exchange_type", "entrust_bs", "stock_code", "fund_account"};
    const char* const values[] = {"1", "", "600000", "10001"};
    s.BeginData(4, 1);
    for (const char* n : names) s.AddName(n);
    for (const char* v : values) s.AddValue(v);
    auto* u = new TUnpack(true);
    u->Section(0).CaseSensitive = false;  // as UniEntry reads its request
    u->Open(static_cast<const char*>(pack.Buffer()), pack.Position());
    return u;
  }();
  return *request;
}

void EvaluateMap(const MappingTables& t, const TFieldMapList* map) {
  if (map == nullptr) return;
  for (const TFieldMapRec& r : *map) {
    try {
      (void)GetFiledByConfig(t, Request(), r.sKWField, r.sDefaultValue, r.sDic, r.sNotNull,
                             r.sComStr);
    } catch (const Error&) {
    }
  }
}

// Section names of the forms Prefix + F + "_" + C, straight from the text's header lines.
// Every miss reads the file again, so a run visits a bounded number of sections and routes.
constexpr int kMaxVisits = 12;

void VisitSections(const MappingTables& t, MappingCaches& c, const std::string& text) {
  size_t pos = 0;
  int visits = 0;
  while (pos < text.size() && visits < kMaxVisits) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.size() < 2 || line[0] != '[') continue;
    const std::string name = Trim(GetSplitField(line.substr(1), 0, ']'));
    ++visits;
    for (const char* prefix : {"RequestFields_", "AnswerFields_"}) {
      const std::string p = prefix;
      if (name.compare(0, p.size(), p) != 0) continue;
      const std::string rest = name.substr(p.size());
      const int f = StrToIntDef(GetSplitField(rest, 0, '_'), 0);
      const size_t us = rest.find('_');
      const std::string counter = us == std::string::npos ? std::string() : rest.substr(us + 1);
      EvaluateMap(t, GetFieldList(t, c, f, counter, p == "AnswerFields_"));
    }
    const std::string list = "AnswerFieldList_";
    if (name.compare(0, list.size(), list) == 0)
      (void)GetAnswerFieldList(t, c, name.substr(list.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Log texts are dropped: kept ones would pile up across runs and look like leaks.
  InstallLogWriter(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  MappingTables t;
  MappingCaches c;
  t.exeFolder = Folder();
  t.fileName = t.exeFolder + "i_zelk_asyn.KWFront";
  std::ofstream(t.fileName, std::ios::binary | std::ios::trunc) << text;
  LoadMappingFile(t, c);

  VisitSections(t, c, text);
  for (int i = 0; i < t.lstFuncNo.Count() && i < kMaxVisits; ++i) {
    int32_t f = 0;
    if (!TryStrToInt(t.lstFuncNo.Items(i)->Key_, f)) continue;
    try {
      const std::string id = GetFuncID(t, Request(), f);
      EvaluateMap(t, GetFieldList(t, c, f, id, false));
      (void)GetAnswerFieldList(t, c, id);
    } catch (const Error&) {
    }
  }
  return 0;
}
