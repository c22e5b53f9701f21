// The text form of the fuzz targets' inputs: ini sections, read as the mapping file is, that
// hold mapping entries, dictionaries and the rows of V1 packs. Seeds are then readable
// fragments of mapping files, and dictionaries can hold the rule language's tags.
// Thread-safety: a fuzz target runs on one thread.
//
//   [Request]            // a pack: columns in order of appearance, a column already
//   exchange_type=1      // given in the current row starts the next row; a value in
//   stock_code=600000    // double quotes keeps its blanks
//   remark="  padded  "
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/ini_file.h"
#include "common/inter_public.h"
#include "common/name_value_list.h"
#include "common/number_text.h"
#include "common/order_list.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace zelk::fuzz {

// Pack items may hold neither 0x00 nor 0x01.
inline std::string PackItem(std::string s) {
  for (char& c : s)
    if (c == '\0' || c == '\x01') c = '0';
  return s;
}

// The bytes of a one-section V1 pack written with TPack; at most maxRows rows. No entries
// give one column "x" and no rows.
inline std::string PackText(const std::vector<IniEntry>& entries, size_t maxRows) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> given;
  for (const IniEntry& e : entries) {
    const std::string name = PackItem(e.key);
    size_t col = 0;
    while (col < names.size() && names[col] != name) ++col;
    if (col == names.size()) {
      if (rows.size() > 1) continue;  // columns come from the first row
      names.push_back(name);
      for (auto& r : rows) r.emplace_back();
      given.push_back(false);
    }
    if (rows.empty() || given[col]) {
      if (rows.size() == maxRows) break;
      rows.emplace_back(names.size());
      given.assign(names.size(), false);
    }
    std::string value = e.value;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    rows.back()[col] = PackItem(value);
    given[col] = true;
  }
  if (names.empty()) names.push_back("x");
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(static_cast<int32_t>(names.size()), static_cast<int32_t>(rows.size()));
  for (const std::string& n : names) s.AddName(n);
  for (const auto& r : rows)
    for (const std::string& v : r) s.AddValue(v);
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

// A reader opened as UniEntry opens its request: in place over the bytes (an exact heap
// copy, so a read past them is caught), section 0 matching names without regard to case.
class RequestReader {
 public:
  RequestReader() { reader_.Section(0).CaseSensitive = false; }

  bool Open(const std::string& bytes) {
    bytes_ = std::make_unique<char[]>(bytes.size() + (bytes.empty() ? 1 : 0));
    if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    try {
      reader_.Open(bytes_.get(), static_cast<int32_t>(bytes.size()));
      return true;
    } catch (const Error&) {
      return false;
    }
  }
  TUnpack& Reader() { return reader_; }

 private:
  std::unique_ptr<char[]> bytes_;
  TUnpack reader_{false};
};

// One entry of a RequestFields_ / AnswerFields_ section, as the loader reads it.
inline TFieldMapRec FieldMapEntry(const IniEntry& e) {
  TFieldMapRec r =
      MakeFieldMapRec(GetSplitFieldTrim(e.key, 0, '|'), GetSplitFieldTrim(e.value, 0, '|'),
                      GetSplitFieldTrim(e.value, 1, '|'), GetSplitFieldTrim(e.value, 2, '|'),
                      GetSplitFieldTrim(e.value, 3, '|'), GetSplitFieldTrim(e.value, 4, '|'));
  r.iFieldCode = StrToIntDef(GetSplitFieldTrim(e.key, 1, '|'), 0);
  StrToCharBuf(r.sType, sizeof r.sType - 1, GetSplitFieldTrim(e.key, 2, '|'));
  return r;
}

// Dict2GT / Dict2KW entries: the value up to its own first "=", at most 63 bytes.
inline void AddDictionary(TStrOrderList<std::string>& dict, const std::vector<IniEntry>& entries) {
  for (const IniEntry& e : entries) {
    char value[64];
    StrToCharBuf(value, 63, GetSplitField(e.value, 0, '='));
    auto v = std::make_unique<std::string>(value);
    dict.Add(e.key, v);
  }
}

// FilterRec / SPRule / AsynFunc entries: name=value lines.
inline void AddNameValues(NameValueList& list, const std::vector<IniEntry>& entries) {
  for (const IniEntry& e : entries) list.Add(e.key + "=" + e.value);
}

}  // namespace zelk::fuzz
