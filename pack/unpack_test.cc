/*
 * Checks the text pack reader from raw bytes to field values: counts and their errors, several
 * sections, row stepping, name lookup, number conversion and buffer ownership. Packs are written
 * as text with "|" for the separator, or built by Section when names hold 0x00 or values must tell
 * their place. The largest test keeps one reader across many packs and compares its answers with a
 * fresh reader's, since names, column index and stamp outlive an Open. A non-owning reader changes
 * the bytes it is given and its fields point into them, so those bytes must stay alive and unmoved
 * while fields are read.
 */
#include "pack/unpack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "pack/pack.h"
#include "testing/request_pack.h"

namespace zelk {
namespace {

// A writable pack: "|" stands for the separator byte 0x01.
std::vector<char> Pack(const std::string& text) {
  const std::string bytes = testkit::Separated(text);
  // The range leaves out the string's closing zero, so a pack cut short really ends at its last
  // byte.
  return std::vector<char>(bytes.begin(), bytes.end());
}

void Open(TUnpack& u, std::vector<char>& bytes) {
  u.Open(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Gives the message of the Error that Open raises, or an empty string when the pack parses. The
// text is copied out because the exception ends with the handler.
std::string OpenError(const std::string& text) {
  std::vector<char> bytes = Pack(text);
  TUnpack u(false);
  try {
    Open(u, bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(TUnpack, EmptyDataHasNoSection) {
  TUnpack u(true);
  // The cast picks the const overload, which only an owning reader accepts. With length 0 nothing
  // is copied from the null pointer and the parse loop never runs.
  u.Open(static_cast<const char*>(nullptr), 0);
  EXPECT_EQ(u.SectionCount(), 0);
  // The constructor makes four sections up front, so Section(0) can be asked even though none was
  // parsed.
  EXPECT_EQ(u.SectionCapacity(), 4);
  EXPECT_TRUE(u.Section(0).Eof());
  EXPECT_EQ(u.Section(0).Cols(), 0);
}

TEST(TUnpack, SectionWithoutRowsIsEofAndHasNoValues) {
  std::vector<char> bytes = Pack("    2|         0|a|b|");
  TUnpack u(false);
  Open(u, bytes);
  TUnpackSection& s = u.Section(0);
  EXPECT_EQ(u.SectionCount(), 1);
  EXPECT_EQ(s.Cols(), 2);
  EXPECT_EQ(s.Rows(), 0);
  EXPECT_TRUE(s.Eof());
  EXPECT_TRUE(s.HasField("b"));
  try {
    s.FieldByName("b");
    FAIL() << "no row to read";
  } catch (const Error& e) {
    // Without rows the row offset stays at the column count, 2. Column "b" is number 1, so the
    // lookup asks for entry 3 of a list holding just the two names.
    EXPECT_STREQ(e.what(), "List index out of bounds (3)");
  }
  // A known column without a row raises, while an unknown one never reaches the list and gives the
  // empty field.
  EXPECT_THROW(s.FindField("a"), Error);
  EXPECT_EQ(s.FindField("missing").AsString(), "");
  EXPECT_EQ(s.TryFieldByName("b"), nullptr);  // falls back where FieldByName raises
}

TEST(TUnpack, ZeroPaddedAndBlankPaddedCountsReadAlike) {
  // The count parser skips leading blanks, takes one sign and reads zeros as plain digits, so
  // padding does not change the value.
  for (const char* text :
       {"00002|0000000001|a|b|x|y|", "    2|         1|a|b|x|y|", "+2|1|a|b|x|y|"}) {
    std::vector<char> bytes = Pack(text);
    TUnpack u(false);
    Open(u, bytes);
    TUnpackSection& s = u.Section(0);
    EXPECT_EQ(s.Cols(), 2) << text;
    EXPECT_EQ(s.Rows(), 1) << text;
    EXPECT_FALSE(s.Eof()) << text;
    EXPECT_EQ(s.FieldByName("b").AsString(), "y") << text;
    EXPECT_EQ(s.FieldByName("a").AsString(), "x") << text;
  }
}

TEST(TUnpack, MalformedPacksRaiseTheirMessage) {
  // A count that is no number reads as 0, which is refused for columns. With 2147483647 rows the
  // wanted fields exceed the bytes left, so no memory is reserved for them and parsing fails at
  // the third field.
  const struct {
    const char* pack;
    const char* message;
  } cases[] = {
      {"0|1|a|", "解包列个数错误"},
      {"-3|1|a|", "解包列个数错误"},
      {"abc|1|a|", "解包列个数错误"},
      {"2 |1|a|b|x|y|", "解包列个数错误"},    // trailing blank
      {"2147483648|1|a|", "解包列个数错误"},  // does not fit 32 bits
      {"    2", "解包列个数错误"},            // no terminator
      {"    1|        -1|a|", "解包记录数错误"},
      {"    2|         2|a|b|1|2|3|", "行、列数与实际不符"},
      {"    2|         1", "行、列数与实际不符"},
      {"    2|", "行、列数与实际不符"},
      {"    1|         1|a|x", "行、列数与实际不符"},  // last value not terminated
      {"    1|2147483647|a|x|", "行、列数与实际不符"},
      {"    1|         1|a|x| ", "解包列个数错误"},  // a trailing byte starts a section
  };
  for (const auto& c : cases) EXPECT_EQ(OpenError(c.pack), c.message) << c.pack;
  // A single byte after the last terminator already opens another section, and that one has no
  // column count. The zero is added to a std::string because a plain literal would end at it.
  EXPECT_EQ(OpenError(std::string("    1|         1|a|x|") + '\0'), "解包列个数错误");
}

TEST(TUnpack, ReadsSectionsLaidEndToEnd) {
  std::vector<char> bytes = Pack("    1|         1|a|x|    2|         2|b|c|1|2|3|4|");
  TUnpack u(false);
  Open(u, bytes);
  ASSERT_EQ(u.SectionCount(), 2);
  EXPECT_EQ(u.Section(0).FieldByName("a").AsString(), "x");
  TUnpackSection& s = u.Section(1);
  // The second section's list is b, c, 1, 2, 3, 4. The first row starts at entry 2, so "c" is
  // entry 3; Next moves the start to 4 and "c" to entry 5.
  EXPECT_EQ(s.FieldByName("c").AsString(), "2");
  s.Next();
  EXPECT_EQ(s.FieldByName("c").AsString(), "4");
}

TEST(TUnpack, GrowsTheSectionArrayAndKeepsIt) {
  // One section more than the constructor made, so Open has to add the fifth.
  std::string five;
  for (int i = 0; i < 5; ++i) five += "1|1|c|" + std::to_string(i) + "|";
  std::vector<char> bytes = Pack(five);
  TUnpack u(true);
  Open(u, bytes);
  EXPECT_EQ(u.SectionCount(), 5);
  EXPECT_EQ(u.SectionCapacity(), 5);
  EXPECT_EQ(u.Section(4).FieldByName("c").AsString(), "4");

  std::vector<char> one = Pack("1|1|c|x|");
  Open(u, one);
  EXPECT_EQ(u.SectionCount(), 1);
  // Sections are kept for reuse and the array never shrinks. Open resets all of them, including
  // those past the new count, so the fifth shows no columns or rows of the earlier pack.
  EXPECT_EQ(u.SectionCapacity(), 5);
  EXPECT_TRUE(u.Section(4).Eof());
  EXPECT_EQ(u.Section(4).Cols(), 0);
}

TEST(TUnpackSection, CaseInsensitiveLookupAppliesToFieldByNameOnly) {
  std::vector<char> bytes = Pack("    2|         1|error_no|error_info|-61|x|");
  TUnpack u(false);
  // Set before Open on purpose: resetting a section leaves this flag alone, so a caller sets it
  // once.
  u.Section(0).CaseSensitive = false;
  Open(u, bytes);
  TUnpackSection& s = u.Section(0);
  EXPECT_FALSE(s.CaseSensitive);  // survives Open
  EXPECT_EQ(s.FieldByName("ERROR_NO").AsInteger(), -61);
  EXPECT_EQ(s.FieldByName("Error_Info").AsString(), "x");
  // FindField and HasField compare exactly whatever the flag says; FieldByName and TryFieldByName
  // follow it.
  EXPECT_EQ(s.FindField("ERROR_NO").AsString(), "");
  EXPECT_FALSE(s.HasField("ERROR_NO"));
  ASSERT_NE(s.TryFieldByName("ERROR_NO"), nullptr);
  EXPECT_EQ(s.TryFieldByName("ERROR_NO")->AsInteger(), -61);
  EXPECT_EQ(s.TryFieldByName("missing"), nullptr);

  s.CaseSensitive = true;
  EXPECT_EQ(s.TryFieldByName("ERROR_NO"), nullptr);
  try {
    s.FieldByName("ERROR_NO");
    FAIL() << "case-sensitive lookup matched";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "找不到列 ERROR_NO");
  }
}

TEST(TUnpackSection, FirstColumnWinsWhenANameRepeats) {
  std::vector<char> bytes = Pack("2|1|a|a|first|second|");
  TUnpack u(false);
  Open(u, bytes);
  EXPECT_EQ(u.Section(0).FieldByName("a").AsString(), "first");
  EXPECT_EQ(u.Section(0).FindField("a").AsString(), "first");
}

// Wide sections of several rows are searched through a hash of their names: the same answers as a
// narrow one, case variants and repeated names included, and nothing kept from the previous Open.
TEST(TUnpackSection, WideSectionsFindTheFirstFittingColumn) {
  // With 45 columns and two rows the first lookup builds the index, which takes more than six
  // columns. The names after c39 sit at columns 40 to 44, "key" twice, at 41 and 43.
  std::string names, values;
  for (int i = 0; i < 40; ++i) {
    names += "c" + std::to_string(i) + "|";
    values += "v" + std::to_string(i) + "|";
  }
  std::vector<char> bytes = Pack("45|2|" + names + "Key|key|KEY|key|\xd6\xd0|" + values +
                                 "A|b|C|d|e|" + values + "1|2|3|4|5|");
  TUnpack u(false);
  Open(u, bytes);
  TUnpackSection& s = u.Section(0);
  struct Case {
    const char* name;
    bool caseSensitive;
    const char* value;  // nullptr: absent
  };
  // An exact "key" must give column 41, but ignoring case it must give "Key" at 40, the first that
  // fits. The bytes d6 d0 and f6 d0 differ only in the bit the hash ignores, so they share a hash
  // and the comparison has to keep them apart.
  const Case cases[] = {
      {"c0", true, "v0"},      {"c39", true, "v39"},         {"C39", true, nullptr},
      {"C39", false, "v39"},   {"key", true, "b"},           {"KEY", true, "C"},
      {"kEy", true, nullptr},  {"kEy", false, "A"},          {"key", false, "A"},
      {"\xd6\xd0", true, "e"}, {"\xf6\xd0", false, nullptr}, {"c40", true, nullptr},
      {"", true, nullptr},
  };
  for (const Case& c : cases) {
    s.CaseSensitive = c.caseSensitive;
    const TField* f = s.TryFieldByName(c.name);
    if (c.value == nullptr) {
      EXPECT_EQ(f, nullptr) << c.name;
    } else {
      ASSERT_NE(f, nullptr) << c.name;
      EXPECT_EQ(f->AsString(), c.value) << c.name;
    }
    // HasField is exact, so the rows that ignore case say nothing about it.
    if (c.caseSensitive) {
      EXPECT_EQ(s.HasField(c.name), c.value != nullptr) << c.name;
    }
  }

  s.CaseSensitive = true;
  s.Next();
  EXPECT_EQ(s.FindField("key").AsString(), "2");
  EXPECT_EQ(s.FindField("c39").AsString(), "v39");

  // Eight columns are again enough for an index. Here c0 has moved from column 0 to 7, so an index
  // left over from the previous names would read "0" instead of "7".
  std::vector<char> other = Pack("8|2|c7|c6|c5|c4|c3|c2|c1|c0|0|1|2|3|4|5|6|7|0|1|2|3|4|5|6|7|");
  Open(u, other);
  EXPECT_EQ(s.FindField("c0").AsString(), "7");
  EXPECT_EQ(s.FindField("c7").AsString(), "0");
  EXPECT_FALSE(s.HasField("key"));
}

// One section of names (0x00 allowed inside) and rows of values naming their row, column and
// salt, so that a value read from a wrong column or an earlier pack shows.
std::string Section(const std::vector<std::string>& names, int rows, char salt = 'v') {
  // Counts go out unpadded, which the reader takes as well. The value of row 0, column 2 is "v0.2"
  // with the default salt.
  std::string bytes = std::to_string(names.size()) + '\x01' + std::to_string(rows) + '\x01';
  for (const std::string& n : names) bytes += n + '\x01';
  for (int r = 0; r < rows; ++r)
    for (size_t c = 0; c < names.size(); ++c)
      bytes += salt + std::to_string(r) + "." + std::to_string(c) + '\x01';
  return bytes;
}

const std::vector<std::string>& ProbeNames() {
  // The two names containing 0x00 try the second lookup in FindColumn, which uses the bytes before
  // the first 0x00: one falls back to the empty name, the other to "branch_no". The order of this
  // list matters only in that Columns results are compared position by position.
  static const std::vector<std::string> kNames = {"fund_account",
                                                  "FUND_ACCOUNT",
                                                  "password",
                                                  "branch_no",
                                                  "branch",
                                                  "no",
                                                  "Key",
                                                  "key",
                                                  "KEY",
                                                  "kEy",
                                                  "",
                                                  std::string("\0x", 2),
                                                  std::string("branch_no\0x", 11),
                                                  "\xd6\xd0",
                                                  "\xf6\xd0",
                                                  "op_station",
                                                  "extra",
                                                  "missing"};
  return kNames;
}

// One column number per probe name, -1 for an absent one. Such a lookup may build the section's
// index although the section is const here.
std::vector<int> Columns(const TUnpackSection& s) {
  std::vector<int> columns;
  for (const std::string& n : ProbeNames()) columns.push_back(s.ColumnOf(n));
  return columns;
}

// Every answer the lookups give for the current row of every section, both ways of comparing.
std::string Answers(TUnpack& u) {
  const std::vector<std::string>& kNames = ProbeNames();
  std::string out;
  for (int i = 0; i < u.SectionCount(); ++i) {
    TUnpackSection& s = u.Section(i);
    // The flag survives the next Open, so it is put back after both ways of comparing have been
    // tried.
    const bool caseSensitive = s.CaseSensitive;
    for (const std::string& n : kNames) {
      out += std::to_string(s.ColumnOf(n)) + (s.HasField(n) ? "+" : "-");
      for (bool exact : {true, false}) {
        s.CaseSensitive = exact;
        const TField* f = s.TryFieldByName(n);
        // "~" marks a null result, so an absent column or missing row differs from a field with
        // empty text.
        out += f == nullptr ? std::string("~") : f->AsString();
        out += ' ';
      }
    }
    s.CaseSensitive = caseSensitive;
    out += "| ";
  }
  return out;
}

// A reader kept from pack to pack gives every lookup the answer a fresh reader gives, however
// the names change, and whatever it learned from earlier packs or from a pack that failed.
TEST(TUnpackSection, KeptReaderAnswersAsAFreshOne) {
  // Ten columns, so over the limit of six for an index. The list holds case variants, a repeated
  // "key" at 4 and 6, and an empty name.
  const std::vector<std::string> names = {"fund_account", "password",  "branch_no", "Key",
                                          "key",          "KEY",       "key",       "",
                                          "\xd6\xd0",     "op_station"};
  auto with = [&](size_t at, const std::string& name) {
    std::vector<std::string> v = names;
    v[at] = name;
    return v;
  };
  auto without = [&](size_t at) {
    std::vector<std::string> v = names;
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(at));
    return v;
  };
  std::vector<std::string> reordered = names;
  std::swap(reordered[0], reordered[2]);
  std::vector<std::string> more = names;
  more.push_back("extra");
  // The same bytes once 0x00 ends every name, told apart only by where the terminators were.
  std::vector<std::string> split = with(2, "branch");
  // Now eleven names, with "branch" and "no" apart; joined has ten, one of them spelling "branch",
  // 0x00, "no". After parsing both leave the same bytes.
  split.insert(split.begin() + 3, "no");
  const std::vector<std::string> joined = with(2, std::string("branch\0no", 9));
  // This list and joinedThere both come to nine columns and the same parsed bytes, so neither the
  // column count nor a byte comparison can tell them apart. The reader must therefore forget names
  // that held a stray 0x00.
  std::vector<std::string> joinedElsewhere = split;  // branch+no, Key+key
  joinedElsewhere[2] = std::string("branch\0no", 9);
  joinedElsewhere[3] = std::string("Key\0key", 7);
  joinedElsewhere.erase(joinedElsewhere.begin() + 4, joinedElsewhere.begin() + 6);
  std::vector<std::string> joinedThere = split;  // no+Key, KEY+key
  joinedThere[3] = std::string("no\0Key", 6);
  joinedThere.erase(joinedThere.begin() + 4);
  joinedThere[5] = std::string("KEY\0key", 7);
  joinedThere.erase(joinedThere.begin() + 6);
  const std::string layout = Section(names, 1);
  // The last value "v0.9" keeps only "v0" and loses its terminator. All names are parsed by then,
  // so the failure comes after they were noted.
  const std::string truncated = layout.substr(0, layout.size() - 3);  // the value is cut short
  // Nine names of ten, enough for an index.
  const std::string cutInNames = Section(names, 1).substr(0, 60);
  // The header takes 5 bytes and the first nine names with terminators 52, so byte 60 falls inside
  // "op_station". The reader fails before noting these names and still holds the earlier ones,
  // which must not answer for this pack.
  const std::string cutInNamesOfRows = Section(names, 3).substr(0, 60);
  struct Case {
    const char* what;
    std::vector<std::string> earlier;  // opened in turn, each twice
    std::string last;
  };
  const Case cases[] = {
      {"same names, other values", {layout}, Section(names, 1, 'w')},
      {"renamed", {layout}, Section(with(2, "branch_nx"), 1)},
      {"renamed to a case variant", {layout}, Section(with(4, "kEy"), 1)},
      {"case changed", {layout}, Section(with(0, "FUND_ACCOUNT"), 1)},
      {"reordered", {layout}, Section(reordered, 1)},
      {"a column more", {layout}, Section(more, 1)},
      {"a column less", {layout}, Section(without(9), 1)},
      {"a duplicate less", {layout}, Section(without(6), 1)},
      {"same bytes, a column less", {Section(split, 1)}, Section(joined, 1)},
      {"same bytes, a column more", {Section(joined, 1)}, Section(split, 1)},
      {"same bytes and columns, names cut elsewhere",
       {Section(joinedElsewhere, 1)},
       Section(joinedThere, 1)},
      {"same names again after a cut name", {Section(joined, 1)}, Section(joined, 1, 'w')},
      {"several rows", {Section(names, 3)}, Section(with(3, "op_station"), 3)},
      {"no rows", {layout}, Section(names, 0)},
      {"no rows, then a row", {Section(names, 0)}, layout},
      {"failed after the names", {layout, truncated}, Section(names, 1, 'w')},
      {"failed after other names",
       {layout, Section(more, 1).substr(0, Section(more, 1).size() - 3)},
       layout},
      {"failed in the names", {layout, cutInNames}, Section(with(9, "op_statiox"), 1)},
      {"failed in the names, same names after", {layout, cutInNames}, layout},
      {"failed in the names of several rows",
       {Section(names, 3), cutInNamesOfRows},
       Section(names, 3, 'w')},
      {"sections: the second renamed",
       {layout + Section(more, 2)},
       layout + Section(with(3, "kEy"), 2)},
      {"sections: fewer", {layout + layout}, layout},
      {"sections: more", {layout}, layout + layout},
      {"sections: swapped", {layout + Section(more, 1)}, Section(more, 1) + layout},
  };
  // Opens a pack, failing or not, in bytes, which a non-owning reader keeps using.
  auto open = [](TUnpack& u, std::vector<char>& bytes, const std::string& pack) {
    // Refilling the vector invalidates the fields of a non-owning reader. Nothing may read them
    // until Open has reset the sections.
    bytes.assign(pack.begin(), pack.end());
    try {
      Open(u, bytes);
    } catch (const Error&) {
      // What a failed Open left stays readable; the lookups must answer as on a fresh reader.
    }
  };
  for (bool owns : {true, false}) {
    for (const Case& c : cases) {
      TUnpack kept(owns);
      std::vector<std::string> packs;
      // Each earlier pack goes in twice: the first Open notes its names as new, the second can
      // recognise them, and only then does a one-row section build its index. Names with a stray
      // 0x00 are never recognised.
      for (const std::string& pack : c.earlier) packs.insert(packs.end(), 2, pack);
      packs.push_back(c.last);
      // Each reader needs its own buffer, since a non-owning one turns the separators into zeros
      // while parsing.
      std::vector<char> keptBytes, freshBytes;
      uint64_t memoStamp = 0;  // the columns a caller looked up once, and their stamp
      std::vector<int> memoColumns;
      for (size_t i = 0; i < packs.size(); ++i) {
        TUnpack fresh(owns);
        open(kept, keptBytes, packs[i]);
        open(fresh, freshBytes, packs[i]);
        const std::string where =
            std::string(c.what) + (owns ? ", owning, " : ", ") + "pack " + std::to_string(i);
        // Besides comparing, these lookups make the kept reader build whatever index it would
        // carry into the next pack.
        EXPECT_EQ(Answers(kept), Answers(fresh)) << where;
        kept.Section(0).Next();
        fresh.Section(0).Next();
        EXPECT_EQ(Answers(kept), Answers(fresh)) << where << ", next row";
        if (kept.SectionCount() > 0 && fresh.SectionCount() > 0) {
          const uint64_t stamp = kept.Section(0).NamesStamp();
          // A stamp of 0 means the names were not fully parsed, so two zeros in a row prove
          // nothing. Any other repeated stamp promises that the remembered columns still hold,
          // which the fresh reader confirms.
          if (stamp != 0 && stamp == memoStamp) {
            EXPECT_EQ(memoColumns, Columns(fresh.Section(0))) << where << ", columns kept";
          }
          memoStamp = stamp;
          memoColumns = Columns(kept.Section(0));
        }
      }
    }
  }
  // The failing packs of the table do fail where they are meant to.
  for (const std::string& pack : {truncated, cutInNames, cutInNamesOfRows}) {
    std::vector<char> bytes(pack.begin(), pack.end());
    TUnpack u(false);
    EXPECT_THROW(Open(u, bytes), Error);
  }
}

// The stamp is what lets a caller keep columns it looked up: it must stay while the names
// come back and move whenever they do not.
TEST(TUnpackSection, NamesStampStaysOnlyWhileTheNamesComeBack) {
  const std::vector<std::string> names = {"fund_account", "password", "branch_no"};
  TUnpack u(true);
  // Returns the stamp even when Open raises, as a caller that catches the error would see it.
  auto stamp = [&](const std::string& pack) {
    try {
      u.Open(pack.data(), static_cast<int32_t>(pack.size()));
    } catch (const Error&) {
    }
    return u.Section(0).NamesStamp();
  };
  const uint64_t first = stamp(Section(names, 1));
  EXPECT_NE(first, 0u);
  EXPECT_EQ(stamp(Section(names, 1, 'w')), first);
  EXPECT_EQ(stamp(Section(names, 3)), first);
  // A column count with no row count after it, so Open fails before the names. The stamp reads 0,
  // but the remembered names and their number survive, and the next pack gets the first stamp
  // again.
  EXPECT_EQ(stamp("3\x01"), 0u) << "no names parsed";
  EXPECT_EQ(stamp(Section(names, 1)), first) << "the same names after a failure";
  const uint64_t renamed = stamp(Section({"fund_account", "password", "branch_nx"}, 1));
  EXPECT_NE(renamed, 0u);
  EXPECT_NE(renamed, first);
  // Only the latest names are compared, so returning to older ones counts as a change too: the
  // stamps run 1, then 2 for the renamed pack, then 3.
  EXPECT_NE(stamp(Section(names, 1)), renamed);
}

TEST(TUnpackSection, MissingFieldReadsAsEmptyZero) {
  std::vector<char> bytes = Pack("1|1|a|x|");
  TUnpack u(false);
  Open(u, bytes);
  const TField& f = u.Section(0).FindField("b");
  EXPECT_EQ(f.AsString(), "");
  EXPECT_EQ(f.AsInteger(), 0);
  EXPECT_EQ(f.AsFloat(), 0.0);
}

TEST(TField, ConvertsTextToNumbers) {
  // AsInteger rounds halves to even, so 12.5 gives 12 and 13.5 gives 14. Text that is no decimal
  // number goes to the integer parser, which reads "$1F" as 31, while AsFloat has no such second
  // try and gives 0.
  const struct {
    const char* text;
    int32_t asInteger;
    double asFloat;
  } cases[] = {
      {"12.5", 12, 12.5},
      {"13.5", 14, 13.5},
      {"-7", -7, -7},
      {"abc", 0, 0},
      {"", 0, 0},
      {" 3 ", 3, 3},
      {"$1F", 31, 0},
      {"0x10", 16, 0},
      {"2147483647.4", 2147483647, 2147483647.4},
      {"-2147483648", -2147483647 - 1, -2147483648.0},
      {"3e9", 0, 3e9},  // rounds outside 32 bits and is no integer text either
      {"1e2", 100, 100},
  };
  for (const auto& c : cases) {
    TField f(c.text, std::char_traits<char>::length(c.text));
    EXPECT_EQ(f.AsInteger(), c.asInteger) << '"' << c.text << '"';
    EXPECT_EQ(f.AsFloat(), c.asFloat) << '"' << c.text << '"';
  }
}

TEST(TUnpack, NonOwningParsesInPlaceAndOwningLeavesTheCallerAlone) {
  const std::vector<char> original = Pack("1|1|a|x|");

  std::vector<char> inPlace = original;
  TUnpack borrowing(false);
  Open(borrowing, inPlace);
  // The literal is cut after each zero because "\01" would be read as one octal escape. The length
  // 8 is given since the text contains zeros.
  EXPECT_EQ(std::string(inPlace.begin(), inPlace.end()), std::string("1\0"
                                                                     "1\0"
                                                                     "a\0"
                                                                     "x\0",
                                                                     8));
  // The value follows three two-byte pieces, "1", "1" and "a", so it starts at offset 6 of the
  // caller's own bytes.
  EXPECT_EQ(borrowing.Section(0).FindField("a").Value, inPlace.data() + 6);

  std::vector<char> copied = original;
  TUnpack owning(true);
  Open(owning, copied);
  EXPECT_EQ(copied, original);
  EXPECT_EQ(owning.Section(0).FindField("a").AsString(), "x");
  copied.assign(copied.size(), '?');  // the owning reader keeps its own copy
  EXPECT_EQ(owning.Section(0).FindField("a").AsString(), "x");

  // Parsing in place would write to const data, so the const overload refuses a non-owning reader
  // before touching it.
  EXPECT_THROW(borrowing.Open(static_cast<const char*>(original.data()), 8), Error);
}

TEST(TUnpackSection, NextPastTheLastRowKeepsItReadable) {
  std::vector<char> bytes = Pack("1|3|v|1|2|3|");
  TUnpack u(false);
  Open(u, bytes);
  TUnpackSection& s = u.Section(0);
  std::string seen;
  for (; !s.Eof(); s.Next()) seen += s.FieldByName("v").AsString();
  EXPECT_EQ(seen, "123");
  // At the last row Next sets only the end mark and leaves the row offset, so the row stays
  // readable. A loop has to test Eof, because reading past the end raises nothing here.
  EXPECT_EQ(s.FieldByName("v").AsString(), "3");
  s.Next();
  EXPECT_TRUE(s.Eof());
  s.First();
  EXPECT_FALSE(s.Eof());
  EXPECT_EQ(s.FieldByName("v").AsString(), "1");
}

TEST(TUnpack, OpenAfterAFailureStartsAfresh) {
  TUnpack u(true);
  std::vector<char> bad = Pack("2|2|a|b|1|");
  EXPECT_THROW(Open(u, bad), Error);
  std::vector<char> good = Pack("1|1|a|x|");
  Open(u, good);
  EXPECT_EQ(u.SectionCount(), 1);
  // The name and its value. Three fields had been stored when the bad pack failed, and none of
  // them may remain.
  EXPECT_EQ(u.Section(0).FieldCount(), 2);
  EXPECT_EQ(u.Section(0).FieldByName("a").AsString(), "x");
}

TEST(TField, TextEndsAtAStrayZeroByte) {
  std::vector<char> bytes = Pack("1|1|a|x");
  // The stored field is "x", 0x00, "y". Its text stops at the zero, yet the parser skips on to the
  // 0x01, so "y" does not become a field.
  bytes.push_back('\0');
  bytes.push_back('y');
  bytes.push_back('\x01');
  TUnpack u(false);
  Open(u, bytes);
  EXPECT_EQ(u.Section(0).FieldByName("a").AsString(), "x");
}

// Terminators and stray zero bytes are found wherever they fall within a field, next to bytes
// close to them in value and GBK's high bytes.
TEST(TUnpack, FindsTheEndOfFieldsOfEveryLengthAndAlignment) {
  // The search tests eight bytes at once by subtracting 2 from each. 0x02 is the lowest byte that
  // must not match, and bytes with the high bit set must not be taken for a hit.
  const char fill[] = {'\x02', '\x80', '\xff', '\x7f', '\x81', 'a'};
  std::vector<std::string> values;
  for (size_t len = 0; len < 20; ++len) {
    std::string v;
    for (size_t i = 0; i < len; ++i) v += fill[(len + i) % sizeof fill];
    values.push_back(v);
  }
  for (size_t lead = 0; lead < 8; ++lead) {  // shifts every field against 8-byte words
    // The leading blanks move the fields without changing the count, because the parser skips
    // them.
    std::string text =
        std::string(lead, ' ') + "1\x01" + std::to_string(values.size()) + "\x01v\x01";
    for (const std::string& v : values) text += v + '\x01';
    std::vector<char> bytes(text.begin(), text.end());
    TUnpack u(false);
    Open(u, bytes);
    TUnpackSection& s = u.Section(0);
    ASSERT_EQ(s.Rows(), static_cast<int32_t>(values.size())) << lead;
    for (const std::string& v : values) {
      EXPECT_EQ(s.FieldByName("v").AsString(), v) << lead << " " << v.size();
      s.Next();
    }
  }
  // Seventeen bytes make two whole words and one byte more. A zero at position 16 has only 7 bytes
  // left from there on, so the byte-by-byte loop finds it.
  for (size_t at = 0; at < 17; ++at) {
    std::string value(17, '\x80');
    value[at] = '\0';
    std::string text =
        "1\x01"
        "2\x01v\x01" +
        value + "\x01tail\x01";
    std::vector<char> bytes(text.begin(), text.end());
    TUnpack u(false);
    Open(u, bytes);
    TUnpackSection& s = u.Section(0);
    EXPECT_EQ(s.FieldByName("v").AsString(), std::string(at, '\x80')) << at;
    // Reaching "tail" shows that the bytes after the stray zero were skipped and the next field
    // starts after the separator.
    s.Next();
    EXPECT_EQ(s.FieldByName("v").AsString(), "tail") << at;
  }
}

TEST(TUnpack, ReadsWhatTPackWrote) {
  TPack pack(true);
  TPackSection& w = pack.Section(0);
  // The row count starts at 0 and is rewritten once three rows are in. With 0 left there, the
  // reader would take "600000" for the column count of another section.
  w.BeginData(3, 0);
  for (const char* n : {"code", "name", "price"}) w.AddName(n);
  for (int row = 0; row < 3; ++row) {
    w.AddInt(600000 + row);
    w.AddValue("");
    w.AddFloat(3, row + 0.25);
  }
  w.RewriteHeader(0, 3, 3);

  TUnpack u(true);
  u.Open(static_cast<const char*>(pack.Buffer()), pack.Position());
  TUnpackSection& s = u.Section(0);
  ASSERT_EQ(s.Rows(), 3);
  s.Next();
  s.Next();
  EXPECT_EQ(s.FieldByName("code").AsInteger(), 600002);
  EXPECT_EQ(s.FieldByName("name").AsString(), "");
  // 2.25 is exact in binary, so plain equality is enough.
  EXPECT_EQ(s.FieldByName("price").AsFloat(), 2.25);
}

}  // namespace
}  // namespace zelk
