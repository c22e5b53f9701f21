/*
 * Runs RunCheck in-process on files written to a scratch folder and compares the exit status and
 * both streams. Most cases append lines to kCleanFile, which by itself gives no finding, so what
 * is reported comes from the appended lines. The last tests feed it unreadable paths, binary
 * garbage, very long lines and a 50 MB file.
 */
#include "tools/check_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/files.h"

namespace zelk::kwcheck {
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Each call gets streams of its own, so the output of one run never mixes with that of another.
Outcome Check(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunCheck(args, out, err);
  return {status, out.str(), err.str()};
}

const char kCleanFile[] =
    "[FunctionNo]\n301=700001\n[AsynFunc]\n301=1\n[RequestFields_301_700001]\n"
    "FID_A|1|3=fund_account\n[AnswerFields_301_700001]\na=1|FID_A|||\n"
    "[AnswerFieldList_700001]\nFID_A=3|1\n";

TEST(CheckRun, RefusesAWrongCommandLineWithStatus2) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "kwfront-check: give the mapping file to check\n"},
      {{"a.KWFront", "b.KWFront"}, "kwfront-check: give one mapping file, not 2\n"},
      {{"--bogus", "a.KWFront"}, "kwfront-check: unknown option --bogus\n"},
      {{"--json"}, "kwfront-check: give the mapping file to check\n"},
  };
  for (const auto& [args, first] : cases) {
    const Outcome r = Check(args);
    EXPECT_EQ(r.status, kUsageError) << first;
    // The usage text follows the message on err, so only the first line, with its newline, is
    // compared.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), first);
    EXPECT_EQ(r.out, "");
  }
  // Help counts as success and goes to out. It returns while the arguments are still being read,
  // so the missing file is not reported.
  const Outcome help = Check({"--help"});
  EXPECT_EQ(help.status, kClean);
  EXPECT_EQ(help.out, CheckUsageText());
}

TEST(CheckRun, ExitStatusFollowsErrorsAndWarningsUnderWerror) {
  testkit::ScratchFolder dir("check_run_status");
  const std::string clean = dir.Write("clean.KWFront", kCleanFile);
  const std::string warned =
      dir.Write("warned.KWFront", std::string(kCleanFile) + "[Routes]\nx=1\n");
  // This lands in the answer field list, where the value "1" has no second item after a "|",
  // unlike "3|1" above it.
  const std::string broken = dir.Write("broken.KWFront", std::string(kCleanFile) + "302=1\n");

  Outcome r = Check({clean});
  EXPECT_EQ(r.status, kClean);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, clean + ": no mistakes found\n");

  r = Check({warned});
  EXPECT_EQ(r.status, kClean);
  EXPECT_EQ(r.out, warned + ":11: warning: the library reads no section [Routes]\n");
  EXPECT_EQ(r.err, warned + ": 0 errors, 1 warning\n");
  // The same warning as before; only the status changes.
  EXPECT_EQ(Check({"--werror", warned}).status, kMistakes);

  r = Check({broken});
  EXPECT_EQ(r.status, kMistakes);
  EXPECT_EQ(r.out, broken + ":11: error: no field code in item 2: the field is never read\n");
  EXPECT_EQ(r.err, broken + ": 1 error, 0 warnings\n");
}

TEST(CheckRun, JsonHoldsTheSameFindings) {
  testkit::ScratchFolder dir("check_run_json");
  // A section name in GBK (简称) and a quote in the line, both to be shown in UTF-8 and escaped.
  const std::string file =
      dir.Write("j.KWFront", std::string(kCleanFile) + "[\xBC\xF2\xB3\xC6]\nsay \"hi\"\n");
  const Outcome text = Check({file});
  const std::string shortName = "\xE7\xAE\x80\xE7\xA7\xB0";  // 简称 in UTF-8
  // The text form leaves the quotes inside the quoted line as they are; only the JSON form below
  // escapes them.
  EXPECT_EQ(text.out, file + ":11: warning: the library reads no section [" + shortName + "]\n" +
                          file +
                          ":12: warning: a line without \"=\" is left out when the section is "
                          "read: \"say \"hi\"\"\n");
  const Outcome json = Check({"--json", file});
  std::string jsonFile;  // a Windows path's backslashes escaped
  // JSON doubles backslashes, so the expected path must as well.
  for (char ch : file) jsonFile += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  EXPECT_EQ(json.status, kClean);
  // Under --json no summary is written.
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out,
            "[\n  {\"file\": \"" + jsonFile +
                "\", \"line\": 11, \"severity\": \"warning\", \"message\": \"the library reads no "
                "section [" +
                shortName + "]\"},\n  {\"file\": \"" + jsonFile +
                "\", \"line\": 12, \"severity\": \"warning\", \"message\": \"a line without "
                "\\\"=\\\" is left out when the section is read: \\\"say \\\"hi\\\"\\\"\"}\n]\n");
  // No findings still give an array, so a reader of the JSON needs no special case.
  EXPECT_EQ(Check({"--json", dir.Write("c.KWFront", kCleanFile)}).out, "[]\n");
}

TEST(CheckRun, NoControlByteOfTheFileReachesTheTerminal) {
  testkit::ScratchFolder dir("check_run_control");
  const std::string file =
      dir.Write("e.KWFront", std::string(kCleanFile) + "[x\x1B[2Jy]\nk=\x1B]0;t\x07\n");
  const Outcome r = Check({file});
  // The escape byte appears as the four characters \x1B, which leaves "[2J" as harmless text
  // instead of a command that clears the screen. The control bytes in the entry's value are not
  // printed at all.
  EXPECT_EQ(r.out, file + ":11: warning: the library reads no section [x\\x1B[2Jy]\n");
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
}

TEST(CheckRun, BadInputGetsAClearMessageAndStatus1) {
  testkit::ScratchFolder dir("check_run_bad");
  const std::string missing = dir.Path() + "missing.KWFront";
  // A file that cannot be read is a finding, not a usage error: the status is 1 and the message
  // has no line number.
  Outcome r = Check({missing});
  EXPECT_EQ(r.status, kMistakes);
  EXPECT_EQ(r.out.rfind(missing + ": error: cannot read the file: ", 0), 0u) << r.out;

  // A folder instead of a file. The reason that follows the message is not compared.
  r = Check({dir.Path()});
  EXPECT_EQ(r.status, kMistakes);
  EXPECT_NE(r.out.find(": error: cannot read the file"), std::string::npos) << r.out;

  // A megabyte of binary garbage: a finding for most lines, only the first ones shown.
  std::string garbage(1 << 20, '\0');
  // A linear congruential generator with a fixed seed, so each run checks the same bytes. The
  // unsigned product wraps by definition, and the top byte is taken because the low bits of such a
  // generator repeat after short cycles.
  uint32_t x = 12345;
  for (char& ch : garbage) {
    x = x * 1103515245 + 12345;
    ch = static_cast<char>(x >> 24);
  }
  r = Check({dir.Write("garbage.KWFront", garbage)});
  EXPECT_EQ(r.status, kMistakes);
  EXPECT_NE(r.out.find("the line holds a zero byte"), std::string::npos);
  EXPECT_NE(r.err.find("more findings not shown (the first 10000 are)"), std::string::npos)
      << r.err;

  // A line of 100 kB, and one of binary garbage as long.
  r = Check({dir.Write("long.KWFront", std::string(kCleanFile) +
                                           "[Dict2GT]\nx,1=" + std::string(100000, 'v') + "\n")});
  EXPECT_EQ(r.status, kClean);
  EXPECT_NE(r.out.find(":12: warning: the translation \"vvvv"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("...\" is 100000 bytes: only the first 63 are kept"), std::string::npos);
  // Here only the status is compared, since the findings depend on the garbage.
  r = Check({dir.Write("long_garbage.KWFront",
                       std::string(kCleanFile) + "x=" + garbage.substr(0, 100000) + "\n")});
  EXPECT_EQ(r.status, kMistakes);
}

TEST(CheckRun, AFileOf50MegabytesIsCheckedWhole) {
  testkit::ScratchFolder dir("check_run_huge");
  std::string text = "[FunctionNo]\n301=700001\n[AsynFunc]\n301=1\n[RequestFields_301_700001]\n";
  const size_t size = 50u << 20;
  text.reserve(size + 200);
  // Entries as long as their fields allow, as hand-written files have them.
  const std::string def(60, 'd'), list(60, 'l');
  // Names and numbers differ from entry to entry, so none repeats another. At about 160 bytes
  // each, this makes roughly 330,000 entries.
  for (int i = 0; text.size() < size; ++i) {
    const std::string n = std::to_string(i);
    text += "FID_F" + n + "|" + std::to_string(i + 1) + "|3=field_" + n + "|" + def + "|||" + list +
            "\n";
  }
  // A mistake at the very end is found too.
  text += "[AnswerFields_301_700001]\na=1|FID_B|||\n[AnswerFieldList_700001]\nFID_A=3|1\n";
  // Column a reads FID_B while the list holds only FID_A, an error that shows up only if the check
  // gets past all the request fields.
  const Outcome r = Check({dir.Write("huge.KWFront", text)});
  EXPECT_EQ(r.status, kMistakes);
  EXPECT_NE(r.out.find(": error: kind 1 reads the counter answer field \"FID_B\""),
            std::string::npos)
      << r.out.substr(0, 2000);
}

}  // namespace
}  // namespace zelk::kwcheck
