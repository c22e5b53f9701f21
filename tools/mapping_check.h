// kwfront-check's check of one mapping file: everything the library would read, read with
// the library's own reader, loader and rule parsers, and every mistake found reported by
// line. Never raises on any input.
// Thread-safety: pure functions (the library's log call, which the loader makes, queues).
//
//   Findings f = CheckMappingFile("i_zelk_asyn.KWFront");
//   std::cout << FindingsText("i_zelk_asyn.KWFront", f);
#pragma once

#include <string>

#include "tools/check_findings.h"

namespace zelk::kwcheck {

// bytes: the whole file as stored.
Findings CheckMappingText(const std::string& bytes);
// A missing or unreadable file is one error of line 0.
Findings CheckMappingFile(const std::string& path);

}  // namespace zelk::kwcheck
