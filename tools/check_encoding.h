// The mapping file must be GBK text: a byte-order mark, lines of UTF-8 text, bytes that
// form no GBK character and zero bytes are errors, each on its line.
// Thread-safety: pure function.
#pragma once

#include <string>

#include "tools/check_findings.h"

namespace zelk::kwcheck {

// bytes: the file as stored. Lines are counted as the ini reader counts them.
void CheckEncoding(const std::string& bytes, Findings& findings);

}  // namespace zelk::kwcheck
