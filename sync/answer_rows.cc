/*
 * Copies the flat value store into a pack, cutting it at the recorded ends.
 */
#include "sync/answer_rows.h"

#include <cstring>

namespace zelk {

bool HasPackBytes(std::string_view text) {
  return std::memchr(text.data(), '\0', text.size()) ||
         std::memchr(text.data(), '\x01', text.size());
}

void AnswerRows::Start(const TAnswerFieldList& list, int32_t rows) {
  list_ = &list;
  rows_ = rows;
  used_ = 0;
  ends_.clear();
}

void AnswerRows::WritePack(TPack& pack) const {
  TPackSection& s = pack.Section(0);
  s.BeginData(static_cast<int32_t>(list_->size()), rows_);
  for (const TAnswerFieldRec& f : *list_) s.AddName(f.sName);
  // An end is also the next value's start: ends 2, 2, 5 give bytes 0-1, an empty value and bytes
  // 2-4.
  size_t begin = 0;
  for (const uint32_t end : ends_) {
    s.AddValue(bytes_.data() + begin, end - begin);
    begin = end;
  }
}

}  // namespace zelk
