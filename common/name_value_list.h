// The platform string list's name=value behaviour: ordered lines, lookups by name that
// ignore ASCII letter case (first match wins), the value being everything after the first
// "=", and storing an empty value removing the line.
// Thread-safety: none of its own; owners say how they share it.
#pragma once

#include <string>
#include <vector>

namespace zelk {

class NameValueList {
 public:
  void Add(const std::string& line) { lines_.push_back(line); }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Line(int index) const { return lines_.at(static_cast<size_t>(index)); }
  void Clear() { lines_.clear(); }
  void Sort();  // byte-wise ascending, ignoring ASCII case

  int IndexOfName(const std::string& name) const;    // -1 when absent
  std::string Value(const std::string& name) const;  // "" when absent
  // Replaces the first line of that name, appends when absent; an empty value removes it.
  void SetValue(const std::string& name, const std::string& value);

 private:
  std::vector<std::string> lines_;
};

}  // namespace zelk
