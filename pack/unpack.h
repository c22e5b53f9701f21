// The V1 text pack reader: TUnpack parses one or more sections in one pass, turning every
// 0x01 terminator into 0x00 so each TField points at a zero-terminated text inside the data.
// Thread-safety: none; an unpacker and its fields belong to one thread at a time. Fields
// are invalid after the next Open, after destruction, and (non-owning) when the caller's
// buffer goes away.
//
//   TUnpack req(false);
//   req.Open(data, len);                       // raises zelk::Error on a malformed pack
//   TUnpackSection& s = req.Section(0);
//   std::string acc = s.FindField("fund_account").AsString();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelk {

class TField {
 public:
  TField() = default;
  explicit TField(const char* value, size_t len) : Value(value), Len(len) {}

  const char* Value = "";  // zero-terminated, inside the parsed data
  size_t Len = 0;          // bytes before the first 0x00

  std::string AsString() const { return std::string(Value, Len); }
  // Decimal number rounded half to even; else the integer parser ("$" hex); else 0.
  int32_t AsInteger() const;
  double AsFloat() const;  // 0 when no number
};

class TUnpack;

class TUnpackSection {
 public:
  TUnpackSection() = default;

  // Value of column name in the current row; raises "找不到列 " + name when absent.
  // Compares exactly, or ignoring ASCII case when CaseSensitive is false.
  const TField& FieldByName(const std::string& name) const;
  // FieldByName without raising: nullptr when the column is absent or there is no row.
  // Rules that fall back on a missing column use it, since a raised error per row is costly.
  const TField* TryFieldByName(const std::string& name) const;
  // Same lookup, always exact; an empty field when the column is absent.
  const TField& FindField(const std::string& name) const;
  bool HasField(const std::string& name) const;  // exact
  // The column FindField reads for name, -1 when absent: with FieldAt, a reader of the same
  // column in every row looks its name up once.
  int ColumnOf(const std::string& name) const { return FindColumn(name, true); }
  // Column col (from ColumnOf) of the current row; raises as FindField does past the last row.
  const TField& FieldAt(int col) const { return At(rowOffset_ + col); }
  // The same from one Open to the next while the column names come back byte for byte, so
  // that columns looked up once (ColumnOf) serve every pack of that stamp; 0 until this Open
  // has parsed the names.
  uint64_t NamesStamp() const { return seen_ == NamesSeen::kNotYet ? 0 : namesStamp_; }
  void First();
  void Next();

  int32_t Cols() const { return cols_; }
  int32_t Rows() const { return rows_; }
  bool Eof() const { return eof_; }
  int32_t FieldCount() const { return static_cast<int32_t>(fields_.size()); }
  const TField& Name(int32_t col) const { return fields_.at(static_cast<size_t>(col)); }
  bool CaseSensitive = true;

 private:
  friend class TUnpack;
  void Reset();
  int FindColumn(const std::string& name, bool exact) const;  // -1 when absent
  int FindText(const char* name, size_t len, bool exact) const;
  void BuildColumnIndex() const;
  const TField& At(int32_t index) const;  // raises the list's index error past the end
  // Compares the names just parsed, n bytes from begin, with the previous ones and keeps them.
  void NoteNames(const char* begin, size_t n);
  void ForgetNames();  // for names that cannot be told apart by their bytes

  enum class NamesSeen : uint8_t { kNotYet, kNew, kAgain };

  int32_t cols_ = 0;
  int32_t rows_ = 0;
  bool eof_ = true;
  int32_t rowOffset_ = 0;
  std::vector<TField> fields_;
  TField empty_;
  // The column names hashed without regard to ASCII case, built at the first lookup in a section
  // of several rows (rules look the same names up in every row) or in one whose names came back
  // byte for byte (a host sends every request of a function alike, and the caller keeps the
  // unpacker). Open addressing, -1 for a free slot; a name is there once, at its first column.
  // It belongs to names_, and is dropped when another Open brings other names.
  mutable std::vector<int32_t> columnIndex_;
  mutable bool indexed_ = false;
  std::string names_;  // the latest parsed names' bytes, terminators included
  int32_t namesCols_ = 0;
  // kNotYet until this Open has parsed all the names (after a failure too): only then do they
  // stand for names_ and the index.
  NamesSeen seen_ = NamesSeen::kNotYet;
  uint64_t namesStamp_ = 0;  // one more at every change of names_
};

class TUnpack {
 public:
  // ownsBuffer: Open copies the data into an own buffer; otherwise it parses (and changes)
  // the caller's buffer in place.
  explicit TUnpack(bool ownsBuffer);

  // Raises "解包列个数错误", "解包记录数错误" or "行、列数与实际不符".
  void Open(char* data, int32_t len);
  void Open(const char* data, int32_t len);  // owning unpackers only
  TUnpackSection& Section(int index) { return *sections_.at(static_cast<size_t>(index)); }
  int32_t SectionCount() const { return sectionCount_; }
  int32_t SectionCapacity() const { return static_cast<int32_t>(sections_.size()); }

 private:
  bool owns_;
  std::vector<char> own_;
  std::vector<std::unique_ptr<TUnpackSection>> sections_;
  int32_t sectionCount_ = 0;
};

}  // namespace zelk
