/*
 * Runs ParseHostOptions on argument lists and compares the members it sets or the error it
 * returns. Accepted lists must return an empty text. Refused ones must give their message word for
 * word, so rewording an error means changing the table of cases here too.
 */
#include "tools/host_options.h"

#include <gtest/gtest.h>

namespace zelk::host_tool {
namespace {

TEST(HostOptions, ReadsOptionsInBothFormsThenTheRequest) {
  HostOptions o;
  // "--branch" is followed by an empty argument, which counts as its value and does not start the
  // request.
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

TEST(HostOptions, ReadsTheAsynchronousMode) {
  HostOptions o;
  // "--threads" comes before "--async", so this fails if the parser checks the pairing during the
  // walk instead of after it.
  ASSERT_EQ(ParseHostOptions({"--threads", "4", "--async", "--repeat=3", "--wait", "0.5",
                              "--progress=0", "--brief", "--file", "r.txt"},
                             o),
            "");
  EXPECT_TRUE(o.async && o.brief);
  EXPECT_EQ(o.threads, 4);
  EXPECT_EQ(o.repeat, 3);
  EXPECT_EQ(o.waitSeconds, 0.5);
  EXPECT_EQ(o.progressSeconds, 0);

  HostOptions d;
  // A second object, given just --async, shows the defaults.
  ASSERT_EQ(ParseHostOptions({"--async", "1"}, d), "");
  EXPECT_EQ(d.threads, 1);
  EXPECT_EQ(d.repeat, 1);
  EXPECT_EQ(d.waitSeconds, 60) << "longer than the library's 30 s time-out";
  EXPECT_EQ(d.progressSeconds, 1);
  EXPECT_FALSE(d.brief);
}

TEST(HostOptions, DoubleDashLetsARequestStartWithAMinus) {
  HostOptions o;
  // Without "--", "-5" would be looked up as an option and refused as unknown.
  ASSERT_EQ(ParseHostOptions({"--", "-5", "a=1"}, o), "");
  EXPECT_EQ(o.requestWords, (std::vector<std::string>{"-5", "a=1"}));
}

TEST(HostOptions, RefusesWhatItCannotUse) {
  // Limits are tried just outside the range: 0 and 65536 for the port, 0 and 65 for the threads.
  // "--threads 2 --brief 1" holds two options that need --async, and the message must name the
  // first.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--port", "0"}, "--port: a number from 1 to 65535, not \"0\""},
      {{"--port=65536"}, "--port: a number from 1 to 65535, not \"65536\""},
      {{"--port", "91x"}, "--port: a number from 1 to 65535, not \"91x\""},
      {{"--lib"}, "--lib needs a value"},
      {{"--bogus", "1"}, "unknown option --bogus"},
      {{"--test=yes"}, "--test takes no value"},
      {{"--file", "f.txt", "330300"}, "give a request or --file, not both"},
      {{"--async", "--threads", "0"}, "--threads: a number from 1 to 64, not \"0\""},
      {{"--async", "--threads=65"}, "--threads: a number from 1 to 64, not \"65\""},
      {{"--repeat", "0"}, "--repeat: a number from 1 to 100000000, not \"0\""},
      {{"--async", "--wait", "-1"},
       "--wait: seconds from 0 to 86400 (such as 2 or 0.5), not \"-1\""},
      {{"--async", "--wait", "1."},
       "--wait: seconds from 0 to 86400 (such as 2 or 0.5), not \"1.\""},
      {{"--async", "--progress=86401"},
       "--progress: seconds from 0 to 86400 (such as 2 or 0.5), not \"86401\""},
      {{"--async", "--brief=1"}, "--brief takes no value"},
      {{"--threads", "2", "--brief", "1"}, "--threads needs --async"},
      {{"--wait", "5", "1"}, "--wait needs --async"},
      {{"--async", "--trace", "1"}, "--trace shows requests sent through UniEntry, not --async"},
  };
  for (const auto& c : cases) {
    // A fresh object for each case, so that a flag set by an earlier one, such as --async, cannot
    // change the result.
    HostOptions o;
    EXPECT_EQ(ParseHostOptions(c.first, o), c.second) << c.second;
  }
}

}  // namespace
}  // namespace zelk::host_tool
