#include "sync/answer_rows.h"

#include <cstring>

namespace zelk {

void AnswerRows::Start(const TAnswerFieldList& list, int32_t rows) {
  list_ = &list;
  rows_ = rows;
  used_ = 0;
  ends_.clear();
}

bool AnswerRows::HasOddBytes() const {
  // Once over all the values: cheaper than a look at every byte as it comes.
  return std::memchr(bytes_.data(), '\0', used_) || std::memchr(bytes_.data(), '\x01', used_);
}

void AnswerRows::WritePack(TPack& pack) const {
  TPackSection& s = pack.Section(0);
  s.BeginData(static_cast<int32_t>(list_->size()), rows_);
  for (const TAnswerFieldRec& f : *list_) s.AddName(f.sName);
  size_t begin = 0;
  for (const uint32_t end : ends_) {
    s.AddValue(bytes_.data() + begin, end - begin);
    begin = end;
  }
}

}  // namespace zelk
