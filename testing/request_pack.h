// Front packs for tests: the one-row request pack a host sends, a pack of any columns and
// rows, an owning reader over a one-row request, and the "|" that expected texts write for
// the separator byte 0x01.
// Thread-safety: pure functions; a OneRowRequest belongs to one test.
//
//   const std::string request = testkit::MakeRequest({{"fund_account", "100001"}});
//   EXPECT_EQ(written, testkit::Separated("    2|         1|error_no|error_info|-61|x|"));
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "pack/unpack.h"

namespace zelk::testkit {

using Fields = std::vector<std::pair<std::string, std::string>>;
using Row = std::vector<std::string>;

// The V1 pack of one section with these columns and rows, as TPack writes it.
std::string PackBytes(const std::vector<std::string>& columns, const std::vector<Row>& rows);
// A one-row request pack: the fields' names, then their values.
std::string MakeRequest(const Fields& fields);

// text with every "|" turned into the separator byte 0x01, and back.
std::string Separated(std::string text);
std::string Shown(std::string bytes);

// A one-row request opened by a reader that owns its copy, positioned on the row. A pack
// has at least one column: without fields an unrelated one stands in.
class OneRowRequest {
 public:
  explicit OneRowRequest(const Fields& fields);
  OneRowRequest(std::initializer_list<std::pair<std::string, std::string>> fields)
      : OneRowRequest(Fields(fields)) {}
  OneRowRequest(const OneRowRequest&) = delete;
  OneRowRequest& operator=(const OneRowRequest&) = delete;

  TUnpack& operator*() { return reader_; }
  TUnpack* operator->() { return &reader_; }

 private:
  TUnpack reader_;
};

}  // namespace zelk::testkit
