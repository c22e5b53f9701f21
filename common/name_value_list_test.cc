/*
 * Checks lookup, storing and sorting on small lists built line by line and compared as whole
 * vectors, so order and untouched neighbours are checked too.
 */
#include "common/name_value_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

NameValueList Lines(const std::vector<std::string>& lines) {
  NameValueList list;
  for (const auto& l : lines) list.Add(l);
  return list;
}

std::vector<std::string> LinesOf(const NameValueList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Line(i));
  return out;
}

TEST(NameValueListTest, LooksUpNamesIgnoringCaseFirstMatchWholeValue) {
  // The lines cover a name given twice in different case, a value with its own "=", a line without
  // one and a line with an empty name.
  const NameValueList list = Lines({"plain", "<301>=a|b=c|d", "Key=first", "KEY=second", "=empty"});
  EXPECT_EQ(list.IndexOfName("key"), 2);
  EXPECT_EQ(list.Value("kEy"), "first");
  EXPECT_EQ(list.Value("<301>"), "a|b=c|d");
  EXPECT_EQ(list.Value("missing"), "");
  EXPECT_EQ(list.IndexOfName("missing"), -1);
  // A line without "=" has no name at all.
  EXPECT_EQ(list.IndexOfName("plain"), -1);
  // "=empty" has a name of length zero, which is different from "plain" having none.
  EXPECT_EQ(list.IndexOfName(""), 4);
  // Names are not trimmed.
  EXPECT_EQ(list.IndexOfName("Key "), -1);
}

TEST(NameValueListTest, GbkSecondBytesAreNotFolded) {
  const NameValueList list = Lines({"\xB0\x61=lower"});
  EXPECT_EQ(list.IndexOfName("\xB0\x41"), -1);
  EXPECT_EQ(list.Value("\xB0\x61"), "lower");
}

TEST(NameValueListTest, SetValueReplacesFirstAppendsOrDeletesOnEmpty) {
  NameValueList list = Lines({"a=1", "B=2", "b=3"});
  // Replaces "B=2" but not the later "b=3", and the new line carries the name as passed in.
  list.SetValue("b", "x=y");
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"a=1", "b=x=y", "b=3"}));
  list.SetValue("c", "4");
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"a=1", "b=x=y", "b=3", "c=4"}));
  // Removes "b=x=y" alone, so "b=3" is now the first match.
  list.SetValue("B", "");
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"a=1", "b=3", "c=4"}));
  // An empty value for an unknown name must not append a line.
  list.SetValue("zzz", "");
  EXPECT_EQ(list.Count(), 3);
}

TEST(NameValueListTest, SortOrdersBytesIgnoringAsciiCase) {
  NameValueList list = Lines({"b=1", "\xB0\xA1=2", "A=3", "a_=4", "B=1", "1=6"});
  list.Sort();
  // Equal folded lines keep their order; bytes above 0x7f sort last.
  EXPECT_EQ(LinesOf(list),
            (std::vector<std::string>{"1=6", "A=3", "a_=4", "b=1", "B=1", "\xB0\xA1=2"}));
}

}  // namespace
}  // namespace zelk
