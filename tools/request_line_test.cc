/*
 * Checks the request parsers and the pack builder through their public functions, from typed text
 * to exact bytes. Parser cases compare the returned error text as well as the parsed fields, and
 * the pack case builds its request by hand, so it does not depend on parsing.
 */
#include "tools/request_line.h"

#include <gtest/gtest.h>

namespace zelk::host_tool {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(RequestLine, SplitsFunctionAndFieldsWithQuotesAndEscapes) {
  struct Case {
    const char* line;
    int32_t function;
    Fields fields;
  };
  const Case cases[] = {
      {"330300 fund_account=1001", 330300, {{"fund_account", "1001"}}},
      {"  200\tpassword=\"a b\"   x= ", 200, {{"password", "a b"}, {"x", ""}}},
      {R"(1 q="say \"hi\" \\ ok")", 1, {{"q", R"(say "hi" \ ok)"}}},
      {R"(1 a=x=y path=C:\dir\n)", 1, {{"a", "x=y"}, {"path", R"(C:\dir\n)"}}},
      {"1 a=pre\"mid dle\"post", 1, {{"a", "premid dlepost"}}},
      {"7", 7, {}},
  };
  for (const Case& c : cases) {
    FrontRequest r;
    EXPECT_EQ(ParseRequestLine(c.line, r), "") << c.line;
    EXPECT_EQ(r.function, c.function) << c.line;
    EXPECT_EQ(r.fields, c.fields) << c.line;
  }
}

// Messages are matched by substring, so a case may give just the telling part. 99999999999 fails
// at its tenth digit, when the running value 9999999999 passes the limit.
TEST(RequestLine, RejectsLinesThatCannotBecomeARequestPack) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "no request"},
      {"   ", "no request"},
      {"abc a=1", "function number expected, not \"abc\""},
      {"99999999999 a=1", "function number expected"},
      {"1 novalue", "field=value expected, not \"novalue\""},
      {"1 =x", "field name missing in \"=x\""},
      {"1 a=\"open", "unterminated quote"},
      {std::string("1 a=x\x01y"), "bytes 0x00 and 0x01 cannot be sent"},
  };
  for (const auto& c : cases) {
    FrontRequest r;
    EXPECT_NE(ParseRequestLine(c.first, r).find(c.second), std::string::npos) << c.first;
  }
}

// Quotes are ordinary characters here, unlike in a typed line, and the text is the words joined by
// single blanks.
TEST(RequestLine, ShellWordsKeepTheirBlanksAndQuotes) {
  FrontRequest r;
  ASSERT_EQ(ParseRequestWords({"330300", u8"client_name=张 三", "memo=\"q\"", "e="}, r), "");
  EXPECT_EQ(r.function, 330300);
  EXPECT_EQ(r.fields, (Fields{{"client_name", u8"张 三"}, {"memo", "\"q\""}, {"e", ""}}));
  EXPECT_EQ(r.text, u8"330300 client_name=张 三 memo=\"q\" e=");
}

TEST(RequestFile, SkipsCommentsAndBlankLinesAndCountsLines) {
  std::string text =
      "\xEF\xBB\xBF# logins\r\n200 a=1\r\n\r\n   # indented comment\n\t330300 b=\"x y\"\n1 "
      "c=#not-a-comment";
  std::vector<FrontRequest> requests;
  ASSERT_EQ(ParseRequestFile(text, requests), "");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].line, 2);
  EXPECT_EQ(requests[0].fields, (Fields{{"a", "1"}}));
  EXPECT_EQ(requests[1].line, 5);
  EXPECT_EQ(requests[1].fields, (Fields{{"b", "x y"}}));
  EXPECT_EQ(requests[2].fields, (Fields{{"c", "#not-a-comment"}}))
      << "only whole lines are comments";
}

TEST(RequestFile, NamesTheFirstBadLine) {
  std::vector<FrontRequest> requests;
  EXPECT_EQ(ParseRequestFile("1 a=1\n# fine\n\n2 b=\"open\n3 c", requests),
            "line 4: unterminated quote");
}

// The header gives 3 columns and 1 row, then come all names and all values. The empty value of e
// adds only its 0x01, hence two in a row at the end. The function number does not appear in the
// pack. The literals are split after some \x01 because a following a, e or 1 would be read as
// another hex digit.
TEST(RequestPack, IsOneGbkRowInFieldOrder) {
  FrontRequest r;
  r.function = 330300;
  r.fields = {{"a", "1"}, {u8"名", u8"张三"}, {"e", ""}};
  // Plain literals are GBK in this build.
  EXPECT_EQ(BuildRequestPack(r),
            "    3\x01         1\x01"
            "a\x01名\x01"
            "e\x01"
            "1\x01张三\x01\x01");
}

}  // namespace
}  // namespace zelk::host_tool
