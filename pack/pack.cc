#include "pack/pack.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "common/error.h"
#include "common/number_text.h"

namespace zelk {

namespace {
constexpr char kSeparator = '\x01';
constexpr int32_t kGrowStep = 1024;

// "%*d" of value at out: blanks in front up to width; returns the end.
char* PutPadded(char* out, int32_t value, int width) {
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  const int n = static_cast<int>(r.ptr - digits);
  for (int i = n; i < width; ++i) *out++ = ' ';
  std::memcpy(out, digits, static_cast<size_t>(n));
  return out + n;
}
}  // namespace

TPack::TPack(bool ownsBuffer) : owns_(ownsBuffer) {
  for (auto& s : sections_) s = std::make_unique<TPackSection>(*this);
  if (owns_) {
    Grow(kGrowStep);
    buffer_[0] = '\0';
  }
}

TPack::~TPack() {
  if (owns_) std::free(buffer_);
}

void TPack::Attach(char* buf, int32_t capacity) {
  if (owns_) return;
  if (buf == nullptr && capacity > 0) {
    // Left without a buffer, so nothing written later reaches the previous one.
    buffer_ = nullptr;
    capacity_ = 0;
    position_ = 0;
    throw Error("TPack.Attach: no buffer for a capacity of " + std::to_string(capacity) + " bytes");
  }
  buffer_ = buf;
  capacity_ = capacity < 0 ? 0 : capacity;
  position_ = 0;
  // Keeps the buffer readable as a zero-terminated text before anything is written.
  if (buffer_ != nullptr && capacity_ > 0) buffer_[0] = '\0';
}

void TPack::Grow(int32_t delta) {
  if (delta <= 0) return;
  const int64_t wanted = static_cast<int64_t>(capacity_) + delta;
  if (wanted > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
  // realloc, not new[]: the host frees answer buffers with free().
  void* grown = std::realloc(buffer_, static_cast<size_t>(wanted));
  if (grown == nullptr) throw std::bad_alloc();
  buffer_ = static_cast<char*>(grown);
  capacity_ = static_cast<int32_t>(wanted);
}

void TPack::Append(const char* data, size_t len) {
  if (len > static_cast<size_t>(std::numeric_limits<int32_t>::max() - kGrowStep)) {
    throw std::bad_alloc();
  }
  const int32_t piece = static_cast<int32_t>(len);
  // ">=" keeps room for the trailing 0x00.
  if (piece >= capacity_ - position_) Grow(piece + kGrowStep);
  if (len > 0) std::memcpy(buffer_ + position_, data, len);
  position_ += piece;
  buffer_[position_] = '\0';
}

void TPack::AppendItemGrowing(const char* data, size_t len) {
  if (len >= static_cast<size_t>(std::numeric_limits<int32_t>::max() - kGrowStep)) {
    throw std::bad_alloc();
  }
  const int32_t piece = static_cast<int32_t>(len) + 1;
  if (piece >= capacity_ - position_) Grow(piece + kGrowStep);
  if (len > 0) std::memcpy(buffer_ + position_, data, len);
  buffer_[position_ + piece - 1] = kSeparator;
  position_ += piece;
  buffer_[position_] = '\0';
}

void TPack::Write(int32_t offset, const char* data, size_t len) {
  // Only bytes already written: anything further would overwrite the trailing 0x00 or
  // run past the buffer.
  if (offset < 0 || static_cast<int64_t>(offset) + static_cast<int64_t>(len) > position_) {
    throw Error("TPack.Write: offset " + std::to_string(offset) + " + " + std::to_string(len) +
                " outside the pack of " + std::to_string(position_) + " bytes");
  }
  std::memcpy(buffer_ + offset, data, len);
}

void TPackSection::BeginData(int32_t cols, int32_t rows) {
  char header[32];  // "%5d" 0x01 "%10d" 0x01
  char* end = PutPadded(header, cols, 5);
  *end++ = kSeparator;
  end = PutPadded(end, rows, 10);
  *end++ = kSeparator;
  Owner.position_ = 0;
  Owner.Append(header, static_cast<size_t>(end - header));
  cols_ = cols;
  rows_ = rows;
}

void TPackSection::AddName(const std::string& name) { Owner.AppendItem(name.data(), name.size()); }

void TPackSection::AddValue(const std::string& text) { AddValue(text.data(), text.size()); }

void TPackSection::AddInt(int32_t value) {
  char digits[32];  // room the compiler sees for every length AppendItem handles
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  Owner.AppendItem(digits, static_cast<size_t>(r.ptr - digits));
}

void TPackSection::AddFloat(int precision, double value) {
  AddValue(FloatToFixed(value, precision));
}

void TPackSection::RewriteHeader(int32_t offset, int32_t cols, int32_t rows) {
  char header[32];
  std::snprintf(header, sizeof header, "%05d\x01%010d\x01", static_cast<int>(cols),
                static_cast<int>(rows));
  // Always 16 bytes then 0x01: a wider column count loses its last digits rather than
  // shifting the names.
  Owner.Write(offset, header, 16);
  Owner.Write(offset + 16, "\x01", 1);
  cols_ = cols;
  rows_ = rows;
}

}  // namespace zelk
