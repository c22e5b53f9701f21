/*
 * Finds, rewrites, removes and sorts "name=value" lines held as whole strings. Reads and writes by
 * name both go through IndexOfName, so they agree on which of several equal names is meant.
 */
#include "common/name_value_list.h"

#include <algorithm>
#include <utility>

#include "common/inter_public.h"

namespace zelk {

namespace {

// Lines without "=" have no name and never match.
bool NameIs(const std::string& line, const std::string& name) {
  const size_t eq = line.find('=');
  // Comparing lengths first avoids a copy for most names that differ; "=x" matches the empty name.
  return eq != std::string::npos && eq == name.size() && SameText(line.substr(0, eq), name);
}

}  // namespace

void NameValueList::Sort() {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(lines_.size());
  // UpperCase reads the line before emplace_back moves it out.
  for (auto& line : lines_) keyed.emplace_back(UpperCase(line), std::move(line));
  // std::string compares its bytes as unsigned char.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) lines_[i] = std::move(keyed[i].second);
}

int NameValueList::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (NameIs(lines_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

std::string NameValueList::Value(const std::string& name) const {
  const int i = IndexOfName(name);
  if (i < 0) return "";
  const std::string& line = lines_[static_cast<size_t>(i)];
  // A matched line has an "=", so find cannot fail here.
  return line.substr(line.find('=') + 1);
}

void NameValueList::SetValue(const std::string& name, const std::string& value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    // Only the first match goes; a later duplicate then becomes visible.
    if (i >= 0) lines_.erase(lines_.begin() + i);
    return;
  }
  if (i >= 0) {
    // The stored name takes the caller's spelling: "B=2" set through "b" becomes "b=...".
    lines_[static_cast<size_t>(i)] = name + "=" + value;
  } else {
    lines_.push_back(name + "=" + value);
  }
}

}  // namespace zelk
