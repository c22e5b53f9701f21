#include "pack/unpack.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/byte_text.h"
#include "common/error.h"
#include "common/number_text.h"

namespace zelk {

namespace {

constexpr char kSeparator = '\x01';

// Leading blanks, optional sign, decimal digits, nothing else; anything invalid reads 0.
// Like every field, the text ends at its first 0x00.
int32_t ParseCount(const char* p, size_t n) {
  if (const void* nul = std::memchr(p, '\0', n))
    n = static_cast<size_t>(static_cast<const char*>(nul) - p);
  size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (p[i] == '+' || p[i] == '-')) {
    negative = p[i] == '-';
    ++i;
  }
  if (i == n) return 0;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return 0;
    v = v * 10 + (p[i] - '0');
    if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return 0;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(v);
}

// The first byte from p on that is 0x00 or 0x01, or end: one look at every byte of a field,
// eight at a time.
char* FindZeroOrSeparator(char* p, char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    // A high bit for every byte below 2 (and maybe for some after the first such byte): the
    // lowest one, the first byte in memory on these little-endian targets, is exact.
    const uint64_t found = (w - 2 * kOnes) & ~w & kHighs;
    if (found != 0) return p + (__builtin_ctzll(found) >> 3);
    p += 8;
  }
  while (p != end && static_cast<unsigned char>(*p) > 1) ++p;
  return p;
}

// Sections with no more columns than this, or with one row and names not seen before, are
// searched name by name: the names' lengths tell most of them apart, and few lookups would not
// pay for the index.
constexpr size_t kIndexedColumns = 6;

unsigned Byte(const char* p, size_t i) { return static_cast<unsigned char>(p[i]); }

// Four bytes and the length: column names are short and differ at their ends. OR-ing 0x20
// gives both cases of a letter one value (and pairs some other bytes too, which only share a
// hash); the top half of the product depends on every bit.
inline uint32_t FoldedHash(const char* p, size_t n) {
  if (n == 0) return 0;
  const uint32_t bytes =
      Byte(p, 0) | Byte(p, n / 2) << 8 | Byte(p, n - 1) << 16 | Byte(p, n > 2 ? n - 2 : 0) << 24;
  const uint64_t h =
      static_cast<uint64_t>((bytes | 0x20202020u) ^ static_cast<uint32_t>(n)) * 0x9e3779b97f4a7c15u;
  return static_cast<uint32_t>(h >> 32);
}

// Whether the n bytes at a and b are equal. Column names are short: a word or two, no call.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  uint64_t x, y;
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) return false;
  }
  std::memcpy(&x, a + n - 8, sizeof x);  // the last word, overlapping the one before
  std::memcpy(&y, b + n - 8, sizeof y);
  return x == y;
}

}  // namespace

int32_t TField::AsInteger() const {
  const std::string text = AsString();
  double f = 0;
  int64_t rounded = 0;
  if (TryStrToFloat(text, f) && TryRoundHalfEven(f, rounded) &&
      rounded >= std::numeric_limits<int32_t>::min() &&
      rounded <= std::numeric_limits<int32_t>::max()) {
    return static_cast<int32_t>(rounded);
  }
  int32_t i = 0;
  return TryStrToInt(text, i) ? i : 0;
}

double TField::AsFloat() const {
  double f = 0;
  return TryStrToFloat(AsString(), f) ? f : 0.0;
}

void TUnpackSection::Reset() {
  cols_ = 0;
  rows_ = 0;
  eof_ = true;
  rowOffset_ = 0;
  fields_.clear();
  seen_ = NamesSeen::kNotYet;
}

void TUnpackSection::NoteNames(const char* begin, size_t n) {
  if (cols_ == namesCols_ && n == names_.size() && std::memcmp(names_.data(), begin, n) == 0) {
    seen_ = NamesSeen::kAgain;
    return;
  }
  names_.assign(begin, n);
  namesCols_ = cols_;
  indexed_ = false;
  seen_ = NamesSeen::kNew;
  ++namesStamp_;
}

void TUnpackSection::ForgetNames() {
  names_.clear();
  namesCols_ = 0;  // no section has no columns: nothing compares equal
  indexed_ = false;
  seen_ = NamesSeen::kNew;
  ++namesStamp_;
}

void TUnpackSection::First() {
  if (rows_ != 0) {
    rowOffset_ = cols_;
    eof_ = false;
  } else {
    eof_ = true;
  }
}

void TUnpackSection::Next() {
  if (static_cast<int64_t>(rowOffset_) + cols_ < static_cast<int64_t>(fields_.size())) {
    rowOffset_ += cols_;
    eof_ = false;
  } else {
    eof_ = true;
  }
}

void TUnpackSection::BuildColumnIndex() const {
  const size_t names = std::min(fields_.size(), static_cast<size_t>(cols_ < 0 ? 0 : cols_));
  size_t slots = 16;
  while (slots < 2 * names) slots *= 2;
  columnIndex_.assign(slots, -1);
  const size_t mask = slots - 1;
  for (size_t i = 0; i < names; ++i) {
    const TField& f = fields_[i];
    size_t at = FoldedHash(f.Value, f.Len) & mask;
    bool again = false;
    for (; columnIndex_[at] >= 0; at = (at + 1) & mask) {
      const TField& g = fields_[static_cast<size_t>(columnIndex_[at])];
      if (g.Len == f.Len && SameBytes(g.Value, f.Value, f.Len)) {
        again = true;
        break;
      }
    }
    // Names hashing alike lie along one run of slots in column order, so a search that
    // stops at the first fitting name finds its first column.
    if (!again) columnIndex_[at] = static_cast<int32_t>(i);
  }
  indexed_ = true;
}

int TUnpackSection::FindText(const char* name, size_t len, bool exact) const {
  // An index is kept only while it belongs to the names: built for them in this Open or in an
  // earlier one with the same names.
  if (!indexed_ || seen_ == NamesSeen::kNotYet) {
    const size_t names = std::min(fields_.size(), static_cast<size_t>(cols_ < 0 ? 0 : cols_));
    if (names <= kIndexedColumns ||
        !(seen_ == NamesSeen::kAgain || (seen_ == NamesSeen::kNew && rows_ > 1))) {
      for (size_t i = 0; i < names; ++i) {
        const TField& f = fields_[i];
        if (f.Len == len &&
            (exact ? SameBytes(f.Value, name, len) : SameAsciiText(f.Value, name, len)))
          return static_cast<int>(i);
      }
      return -1;
    }
    BuildColumnIndex();
  }
  const size_t mask = columnIndex_.size() - 1;
  for (size_t at = FoldedHash(name, len) & mask; columnIndex_[at] >= 0; at = (at + 1) & mask) {
    const int32_t i = columnIndex_[at];
    const TField& f = fields_[static_cast<size_t>(i)];
    if (f.Len == len && (exact ? SameBytes(f.Value, name, len) : SameAsciiText(f.Value, name, len)))
      return i;
  }
  return -1;
}

int TUnpackSection::FindColumn(const std::string& name, bool exact) const {
  const int i = FindText(name.data(), name.size(), exact);
  if (i >= 0) return i;
  // The name is a zero-terminated text, as the fields are. No field's text holds a 0x00, so
  // only a name not found may: then its bytes before the first 0x00 are looked up.
  const size_t len = std::strlen(name.c_str());
  return len == name.size() ? -1 : FindText(name.data(), len, exact);
}

const TField& TUnpackSection::At(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= fields_.size()) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  return fields_[static_cast<size_t>(index)];
}

const TField& TUnpackSection::FieldByName(const std::string& name) const {
  const int i = FindColumn(name, CaseSensitive);
  if (i < 0) throw Error("找不到列 " + name);
  return At(rowOffset_ + i);
}

const TField* TUnpackSection::TryFieldByName(const std::string& name) const {
  const int i = FindColumn(name, CaseSensitive);
  if (i < 0) return nullptr;
  const size_t at = static_cast<size_t>(rowOffset_) + static_cast<size_t>(i);
  return rowOffset_ >= 0 && at < fields_.size() ? &fields_[at] : nullptr;
}

const TField& TUnpackSection::FindField(const std::string& name) const {
  const int i = FindColumn(name, true);
  if (i < 0) return empty_;
  return At(rowOffset_ + i);
}

bool TUnpackSection::HasField(const std::string& name) const { return FindColumn(name, true) >= 0; }

TUnpack::TUnpack(bool ownsBuffer) : owns_(ownsBuffer) {
  for (int i = 0; i < 4; ++i) sections_.push_back(std::make_unique<TUnpackSection>());
}

void TUnpack::Open(const char* data, int32_t len) {
  if (!owns_) throw Error("TUnpack.Open: a non-owning unpacker parses a writable buffer");
  Open(const_cast<char*>(data), len);  // copied before anything is written
}

void TUnpack::Open(char* data, int32_t len) {
  if (len < 0) len = 0;
  const size_t n = static_cast<size_t>(len);
  char* p = data;
  if (owns_) {
    // resize never reallocates when data lies inside own_ (then n <= own_.size()).
    own_.resize(n);
    if (n > 0) std::memmove(own_.data(), data, n);
    p = own_.data();
  }
  sectionCount_ = 0;
  for (auto& s : sections_) s->Reset();

  size_t pos = 0;
  auto nextTerminator = [&](size_t from) -> char* {
    return from < n ? static_cast<char*>(std::memchr(p + from, kSeparator, n - from)) : nullptr;
  };
  while (pos < n) {
    ++sectionCount_;
    if (static_cast<size_t>(sectionCount_) > sections_.size()) {
      sections_.push_back(std::make_unique<TUnpackSection>());
    }
    TUnpackSection& s = *sections_[static_cast<size_t>(sectionCount_ - 1)];

    char* t = nextTerminator(pos);
    if (t != nullptr) {
      *t = '\0';
      s.cols_ = ParseCount(p + pos, static_cast<size_t>(t - (p + pos)));
      s.rowOffset_ = s.cols_;
      pos = static_cast<size_t>(t - p) + 1;
    }
    if (t == nullptr || s.cols_ <= 0) throw Error("解包列个数错误");

    t = nextTerminator(pos);
    if (t == nullptr) throw Error("行、列数与实际不符");
    *t = '\0';
    s.rows_ = ParseCount(p + pos, static_cast<size_t>(t - (p + pos)));
    pos = static_cast<size_t>(t - p) + 1;
    if (s.rows_ < 0) throw Error("解包记录数错误");

    // Every field takes at least its terminator: more fields than bytes left cannot be there.
    const uint64_t wanted = static_cast<uint64_t>(s.cols_) * (static_cast<uint64_t>(s.rows_) + 1);
    if (wanted <= n - pos) s.fields_.reserve(static_cast<size_t>(wanted));
    char* const end = p + n;
    char* q = p + pos;
    bool strayZero = false;
    auto parseFields = [&](uint64_t count) {
      for (; count != 0; --count) {
        char* const start = q;
        char* t = FindZeroOrSeparator(q, end);
        // A stray 0x00 inside a field ends its text, as for any reader of the zero-terminated
        // view.
        const size_t len = static_cast<size_t>(t - start);
        if (t != end && *t == '\0') {
          strayZero = true;
          t = static_cast<char*>(std::memchr(t, kSeparator, static_cast<size_t>(end - t)));
        }
        if (t == nullptr || t == end) throw Error("行、列数与实际不符");
        *t = '\0';
        s.fields_.emplace_back(start, len);
        q = t + 1;
      }
    };
    char* const names = q;
    parseFields(static_cast<uint64_t>(s.cols_));
    // Once parsed, a stray 0x00 looks like a terminator: such names could match other names' bytes.
    if (strayZero)
      s.ForgetNames();
    else
      s.NoteNames(names, static_cast<size_t>(q - names));
    parseFields(wanted - static_cast<uint64_t>(s.cols_));
    pos = static_cast<size_t>(q - p);
    s.First();
  }
}

}  // namespace zelk
