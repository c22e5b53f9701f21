/*
 * Builds one-section pack bytes from columns and rows through TPack, opens a one-row pack for
 * reading, and swaps '|' with the byte 0x01 in texts.
 */
#include "testing/request_pack.h"

#include <algorithm>

#include "pack/pack.h"

namespace zelk::testkit {

std::string PackBytes(const std::vector<std::string>& columns, const std::vector<Row>& rows) {
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  // The counts go in ahead of what they announce: three fields from MakeRequest give BeginData(3,
  // 1), then three names, then three values. Each row must therefore be as long as columns.
  s.BeginData(static_cast<int32_t>(columns.size()), static_cast<int32_t>(rows.size()));
  for (const std::string& c : columns) s.AddName(c);
  for (const Row& r : rows)
    for (const std::string& v : r) s.AddValue(v);
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

std::string MakeRequest(const Fields& fields) {
  std::vector<std::string> columns;
  Row values;
  for (const auto& f : fields) {
    columns.push_back(f.first);
    values.push_back(f.second);
  }
  return PackBytes(columns, {values});
}

std::string Separated(std::string text) {
  std::replace(text.begin(), text.end(), '|', '\x01');
  return text;
}

std::string Shown(std::string bytes) {
  std::replace(bytes.begin(), bytes.end(), '\x01', '|');
  return bytes;
}

OneRowRequest::OneRowRequest(const Fields& fields) : reader_(true) {
  const std::string bytes = MakeRequest(fields.empty() ? Fields{{"_no_fields", ""}} : fields);
  reader_.Open(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace zelk::testkit
