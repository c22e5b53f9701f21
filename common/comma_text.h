// Reading comma text: items separated by commas or blanks, an item holding blanks, commas
// or quotes written in double quotes (a doubled quote inside stands for one), and the value
// of a name=value item looked up by name ignoring ASCII case.
// Thread-safety: pure functions.
//
//   CommaTextValue("1=-,2=+", "1") == "-"
//   ReadCommaText("a,\"b c\",d") == {"a", "b c", "d"}
#pragma once

#include <string>
#include <vector>

namespace zelk {

// The items of text in order; a trailing comma adds one empty item.
std::vector<std::string> ReadCommaText(const std::string& text);

// The text after the first "=" of the first item whose name (the text before that "=")
// equals name ignoring ASCII case; "" when no item has that name.
std::string CommaTextValue(const std::string& text, const std::string& name);

}  // namespace zelk
