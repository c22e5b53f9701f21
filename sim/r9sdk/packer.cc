// The packer object: one V1 text pack, blank-padded header, built column by column and value
// by value.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "sim/r9sdk/objects.h"
#include "sim/r9sdk/ref_counted.h"

namespace zelk::r9sdk {
namespace {

constexpr char kEnd = '\x01';

// Names and values are collected separately because the header in front of them needs the row
// count, which is known only at the end. Columns come first, then values, then FinishPacking;
// StartPacking returns to the beginning from any point.
struct Packer : R9Packer {
  Packer();
  std::atomic<unsigned> refs{1};
  std::string names;   // each followed by kEnd
  std::string values;  // each followed by kEnd
  int64_t cols = 0;
  int64_t valueCount = 0;
  bool finished = false;
  std::string packed;  // the finished pack
};

using Common = RefCounted<Packer, R9Packer>;

Packer* Self(R9Packer* p) { return static_cast<Packer*>(p); }

// The format has no escaping: a 0x01 would end the item early.
void AppendItem(std::string& out, const char* text) {
  // Only the new text is searched, since the 0x01 bytes before it are the terminators of earlier
  // items.
  const size_t from = out.size();
  out += text;
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), kEnd, ' ');
  out += kEnd;
}

void R9SDK_CALL StartPacking(R9Packer* self) {
  Packer* p = Self(self);
  p->names.clear();
  p->values.clear();
  p->packed.clear();
  p->cols = p->valueCount = 0;
  p->finished = false;
}

int R9SDK_CALL DeclareColumn(R9Packer* self, const char* name, char, int, int) {
  Packer* p = Self(self);
  // The column count decides where each row ends, so it is fixed once the first value is in.
  if (!name || p->finished || p->valueCount > 0) return 0;
  try {
    AppendItem(p->names, name);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  ++p->cols;
  return 1;
}

int R9SDK_CALL PutText(R9Packer* self, const char* text) {
  Packer* p = Self(self);
  if (p->finished || p->cols == 0) return 0;
  const size_t before = p->values.size();
  try {
    AppendItem(p->values, text ? text : "");
  } catch (const std::bad_alloc&) {
    // Cuts off text that was appended before memory ran out, so the values still match valueCount.
    p->values.resize(before);
    return 0;
  }
  ++p->valueCount;
  return 1;
}

int R9SDK_CALL PutInteger(R9Packer* self, int value) {
  // Going through PutText applies the same refusals; the temporary string lives until that call
  // returns.
  return PutText(self, std::to_string(value).c_str());
}

void R9SDK_CALL FinishPacking(R9Packer* self) {
  Packer* p = Self(self);
  if (p->finished) return;
  // Rounds up: 4 values in 3 columns give (4 + 3 - 1) / 3 = 2 rows, leaving 2 * 3 - 4 = 2 values
  // to fill. Without columns the division is skipped and there are 0 rows.
  const int64_t rows = p->cols ? (p->valueCount + p->cols - 1) / p->cols : 0;
  char header[64];
  // The widths are minimums, so larger counts lengthen the header instead of being cut; 64 bytes
  // hold two 64-bit numbers and their separators.
  std::snprintf(header, sizeof header, "%5lld%c%10lld%c", static_cast<long long>(p->cols), kEnd,
                static_cast<long long>(rows), kEnd);
  try {
    // An empty value is nothing but its terminator, so the fill is a run of 0x01 bytes.
    p->values.append(static_cast<size_t>(rows * p->cols - p->valueCount), kEnd);
    // Updated before the pack is assembled, which can fail: a repeated call then computes a fill
    // of 0 and does not pad twice.
    p->valueCount = rows * p->cols;
    p->packed = header + p->names + p->values;
    p->finished = true;
  } catch (const std::bad_alloc&) {
    p->packed.clear();
  }
}

void* R9SDK_CALL PackedBytes(R9Packer* self) {
  Packer* p = Self(self);
  if (!p->finished) return nullptr;
  // malloc, not new: the buffer crosses the interface and comes back to ReleasePackedBytes.
  char* out = static_cast<char*>(std::malloc(p->packed.size() + 1));
  if (!out) return nullptr;
  // The extra byte is the terminating zero of c_str().
  std::memcpy(out, p->packed.c_str(), p->packed.size() + 1);
  return out;
}

int R9SDK_CALL PackedLength(R9Packer* self) {
  Packer* p = Self(self);
  return p->finished ? static_cast<int>(p->packed.size()) : 0;
}

// Pairs with the malloc in PackedBytes and uses nothing of the packer, so any packer can free the
// buffer.
void R9SDK_CALL ReleasePackedBytes(R9Packer*, void* bytes) { std::free(bytes); }

// The entries are positional and must keep the order of R9PackerVtbl.
const R9PackerVtbl kTable = {Common::QueryInterface,
                             Common::AddRef,
                             Common::Release,
                             StartPacking,
                             DeclareColumn,
                             PutText,
                             PutInteger,
                             FinishPacking,
                             PackedBytes,
                             PackedLength,
                             ReleasePackedBytes};

Packer::Packer() : R9Packer{&kTable} {}

}  // namespace

R9Packer* CreatePacker() { return new (std::nothrow) Packer(); }

}  // namespace zelk::r9sdk
