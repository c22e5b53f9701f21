// The counter's answer rows as read, every value of every row back to back, before the front
// answer is made of them: straight from here, or through the intermediate V1 pack they make.
// Thread-safety: belongs to one request at a time.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_text.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"

namespace zelk {

// Whether text holds a 0x00 or 0x01 byte: the pack cuts a text at the first and splits it in
// two at the second.
bool HasPackBytes(std::string_view text);

class AnswerRows {
 public:
  // Forgets the last answer: rows of one value per entry of list, which outlives the rows.
  void Start(const TAnswerFieldList& list, int32_t rows);
  // The next value, row by row.
  void Add(std::string_view value) {
    AppendInRoom(bytes_, used_, value.data(), value.size());
    // Four bytes an end: the intermediate pack these rows may make counts its bytes in 32 bits,
    // and fails as it does when they run over.
    if (used_ > UINT32_MAX) throw std::bad_alloc();
    ends_.push_back(static_cast<uint32_t>(used_));
  }

  const TAnswerFieldList& List() const { return *list_; }
  int32_t Rows() const { return rows_; }
  // Value col of row, both from 0.
  std::string_view At(int32_t row, size_t col) const {
    const size_t i = static_cast<size_t>(row) * list_->size() + col;
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_.data() + begin, ends_[i] - begin);
  }
  // Whether a value holds HasPackBytes' bytes. All the values are looked over at once, when the
  // front answer is made: cheaper than a look at every byte as it comes.
  bool HasPackBytes() const { return zelk::HasPackBytes(std::string_view(bytes_.data(), used_)); }

  // Section 0 of pack from its start: one column per list entry, one row per counter row.
  void WritePack(TPack& pack) const;

 private:
  const TAnswerFieldList* list_ = nullptr;
  int32_t rows_ = 0;
  std::string bytes_;  // the values in its first used_ bytes
  size_t used_ = 0;
  std::vector<uint32_t> ends_;
};

}  // namespace zelk
