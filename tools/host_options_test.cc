#include "tools/host_options.h"

#include <gtest/gtest.h>

namespace zelk::host_tool {
namespace {

TEST(HostOptions, ReadsOptionsInBothFormsThenTheRequest) {
  HostOptions o;
  ASSERT_EQ(
      ParseHostOptions({"--port", "9100", "--host=10.0.0.1", "--branch", "", "--wtfs=32", "--test",
                        "--close", "--quiet", "--lib", "x.so", "330300", "a=1", "--quiet"},
                       o),
      "");
  EXPECT_EQ(o.port, 9100);
  EXPECT_EQ(o.host, "10.0.0.1");
  EXPECT_EQ(o.branch, "");
  EXPECT_EQ(o.wtfs, "32");
  EXPECT_EQ(o.libraryPath, "x.so");
  EXPECT_TRUE(o.test && o.close && o.quiet);
  EXPECT_EQ(o.requestWords, (std::vector<std::string>{"330300", "a=1", "--quiet"}))
      << "options end at the request";
}

TEST(HostOptions, DoubleDashLetsARequestStartWithAMinus) {
  HostOptions o;
  ASSERT_EQ(ParseHostOptions({"--", "-5", "a=1"}, o), "");
  EXPECT_EQ(o.requestWords, (std::vector<std::string>{"-5", "a=1"}));
}

TEST(HostOptions, RefusesWhatItCannotUse) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--port", "0"}, "--port: a number from 1 to 65535, not \"0\""},
      {{"--port=65536"}, "--port: a number from 1 to 65535, not \"65536\""},
      {{"--port", "91x"}, "--port: a number from 1 to 65535, not \"91x\""},
      {{"--lib"}, "--lib needs a value"},
      {{"--bogus", "1"}, "unknown option --bogus"},
      {{"--test=yes"}, "--test takes no value"},
      {{"--file", "f.txt", "330300"}, "give a request or --file, not both"},
  };
  for (const auto& c : cases) {
    HostOptions o;
    EXPECT_EQ(ParseHostOptions(c.first, o), c.second) << c.second;
  }
}

}  // namespace
}  // namespace zelk::host_tool
