/*
 * Reads a mapping file as raw bytes and collects what is wrong with it in one Findings.
 * CheckMappingFile does the reading and passes the bytes to CheckMappingText, which checks the
 * encoding, parses the text, loads the tables and then runs the rule checks on one shared
 * CheckContext.
 */
#include "tools/mapping_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "common/ini_file.h"
#include "common/inter_public.h"
#include "mapping/mapping_file.h"
#include "mapping/mapping_tables.h"
#include "platform/platform.h"
#include "tools/check_context.h"
#include "tools/check_encoding.h"
#include "tools/check_outline.h"

namespace zelk::kwcheck {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Findings CheckMappingText(const std::string& bytes) {
  Findings findings;
  // Blank text ends here with one error, before later checks could add theirs.
  if (Trim(bytes).empty()) {
    findings.Error(0, bytes.empty() ? "the file is empty" : "the file holds nothing but blanks");
    return findings;
  }
  // findings lives outside the try, so what was found before an exception is still returned.
  try {
    CheckEncoding(bytes, findings);
    const IniFile ini = IniFile::FromText(bytes);
    const Outline outline = Outline::Read(ini.Contents(), findings);
    MappingTables tables;
    LoadMappingTables(tables, ini);

    CheckContext c{outline, tables, findings};
    CheckRoutes(c);
    CheckSectionNames(c);
    CheckAnswerFieldLists(c);
    CheckRequestFields(c);
    CheckAnswerFields(c);
    CheckDictionaries(c);
    CheckFilters(c);
    CheckSelectionRules(c);
  } catch (const std::exception& e) {
    // Only exhaustion gets here (a reader or a rule parser raising is a fault of the check).
    findings.Error(0, std::string("the check stopped: ") + e.what());
  }
  return findings;
}

Findings CheckMappingFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  // On some platforms fopen opens a folder for reading, so a non-null handle is not enough.
  if (!f || platform::DirExists(path)) {
    Findings findings;
    findings.Error(0, std::string("cannot read the file: ") +
                          (platform::DirExists(path) ? "it is a folder" : std::strerror(errno)));
    return findings;
  }
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  // fread returns 0 at the end and on failure alike; without this test a half-read file would be
  // checked as if whole.
  if (std::ferror(f.get())) {
    Findings findings;
    findings.Error(0, "cannot read the file: a read failed");
    return findings;
  }
  return CheckMappingText(bytes);
}

}  // namespace zelk::kwcheck
