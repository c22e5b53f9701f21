// The V1 text pack writer: TPack (a growing output buffer) and TPackSection (the writing
// operations of one data set). Header "%5d" 0x01 "%10d" 0x01, then names and values each
// followed by 0x01; a 0x00 always follows the last byte written.
// Thread-safety: none; a pack is used by one thread at a time.
//
//   TPack pack(true);
//   TPackSection& s = pack.Section(0);
//   s.BeginData(2, 1); s.AddName("error_no"); s.AddName("error_info");
//   s.AddInt(-61); s.AddValue("x");
//   // pack.Buffer(), pack.Position()
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/byte_text.h"

namespace zelk {

class TPack;

class TPackSection {
 public:
  explicit TPackSection(TPack& owner) : Owner(owner) {}

  void BeginData(int32_t cols, int32_t rows);  // restarts the pack at offset 0
  void AddName(const std::string& name);
  void AddValue(const std::string& text);  // the one-byte text "\0" is written empty
  inline void AddValue(const char* text, size_t len);
  void AddInt(int32_t value);
  void AddFloat(int precision, double value);  // "%.*f"
  // Overwrites the 17 header bytes at offset with the zero-padded form; Position unchanged.
  void RewriteHeader(int32_t offset, int32_t cols, int32_t rows);

  int32_t Cols() const { return cols_; }
  int32_t Rows() const { return rows_; }

 private:
  TPack& Owner;
  int32_t cols_ = 0;
  int32_t rows_ = 0;
};

class TPack {
 public:
  // ownsBuffer: allocate (1024 bytes at once) and free the buffer itself; otherwise the
  // caller attaches one before each use.
  explicit TPack(bool ownsBuffer);
  ~TPack();
  TPack(const TPack&) = delete;
  TPack& operator=(const TPack&) = delete;

  // Non-owning packs only: write into buf (from malloc; Grow reallocates it with realloc).
  // A null buf comes with capacity 0 or less and is allocated on the first write; a null
  // buf with a positive capacity raises zelk::Error and leaves the pack without a buffer.
  void Attach(char* buf, int32_t capacity);
  void Grow(int32_t delta);  // raises std::bad_alloc when memory runs out
  TPackSection& Section(int index) { return *sections_[index]; }

  char* Buffer() const { return buffer_; }
  int32_t Capacity() const { return capacity_; }
  int32_t Position() const { return position_; }
  bool OwnsBuffer() const { return owns_; }

  // Appends a piece and keeps a 0x00 after it; used by the sections.
  void Append(const char* data, size_t len);
  // data and its 0x01 as one piece; inline for the room that is there already.
  void AppendItem(const char* data, size_t len) {
    // The item, its 0x01 and the 0x00 after them must fit.
    if (static_cast<int64_t>(len) + 1 < static_cast<int64_t>(capacity_) - position_) {
      CopyBytes(buffer_ + position_, data, len);
      position_ += static_cast<int32_t>(len);
      buffer_[position_++] = '\x01';
      buffer_[position_] = '\0';
      return;
    }
    AppendItemGrowing(data, len);
  }
  // In place over bytes already written, no growth; raises zelk::Error outside them.
  void Write(int32_t offset, const char* data, size_t len);

 private:
  friend class TPackSection;  // BeginData restarts the pack at offset 0
  void AppendItemGrowing(const char* data, size_t len);

  bool owns_;
  char* buffer_ = nullptr;  // malloc'd; freed here only when owns_
  int32_t capacity_ = 0;
  int32_t position_ = 0;
  std::unique_ptr<TPackSection> sections_[4];
};

inline void TPackSection::AddValue(const char* text, size_t len) {
  if (len == 1 && text[0] == '\0') len = 0;
  Owner.AppendItem(text, len);
}

}  // namespace zelk
