/*
 * Checks, from two tables of cases, how comma text is split into items and how a value is found in
 * it by name; a failing case prints its text.
 */
#include "common/comma_text.h"

#include <gtest/gtest.h>

namespace zelk {
namespace {

TEST(CommaText, SplitsAtCommasAndBlanksOutsideQuotes) {
  // A blank separates like a comma, yet blanks beside a comma add no empty item. Two commas in a
  // row, or one at either end, do.
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"1=-,2=+", {"1=-", "2=+"}},
      {"a b,c", {"a", "b", "c"}},
      {"  a ,  b  ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"x=1,2\",y=3", {"x=1,2", "y=3"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"a b\"c", {"a b", "c"}},
      {"\"open", {"open"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadCommaText(c.text), c.items) << c.text;
  }
}

TEST(CommaText, LooksUpValuesByNameIgnoringCase) {
  // The value starts after the first "=". A missing name and an item without "=" both give an
  // empty text.
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  } cases[] = {
      {"1=-,2=+", "1", "-"},
      {"1=-,2=+", "2", "+"},
      {"1=-,2=+", "3", ""},
      {"B=buy,S=sell", "b", "buy"},
      {"k=first,K=second", "K", "first"},
      {"k=a=b", "k", "a=b"},
      {"\"k=a b\",m=c", "k", "a b"},
      {"plain,k=v", "plain", ""},
      {"=blank", "", "blank"},
      {"买=B", "买", "B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommaTextValue(c.text, c.name), c.value) << c.text << " / " << c.name;
  }
}

}  // namespace
}  // namespace zelk
