// Conversion between GBK (code page 936), the system's text, and UTF-8, for texts shown to
// people. Bytes that do not form a character, and characters the other side lacks, become
// U+FFFD in UTF-8 and "?" in GBK; no input makes the conversion fail.
// Thread-safe: stateless.
//
//   std::string shown = zelk::platform::GbkToUtf8(error.what());
#pragma once

#include <string>

namespace zelk::platform {

std::string GbkToUtf8(const std::string& gbk);
std::string Utf8ToGbk(const std::string& utf8);

}  // namespace zelk::platform
