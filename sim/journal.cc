#include "sim/journal.h"

namespace zelk::sim {
namespace {

// Long runs (benchmarks) would otherwise grow the journal without bound.
constexpr size_t kMaxText = 64u * 1024u * 1024u;

}  // namespace

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

void Journal::Count(std::string_view function) {
  auto it = counts_.find(function);
  if (it == counts_.end()) it = counts_.emplace(std::string(function), 0).first;
  ++it->second;
}

void Journal::Append(const std::string& line) {
  if (keep_) {
    if (text_.size() + line.size() >= kMaxText) {
      size_t cut = text_.find('\n', text_.size() / 2);
      text_.erase(0, cut == std::string::npos ? text_.size() : cut + 1);
      text_.insert(0, "# older lines dropped\n");
    }
    text_ += line;
    text_ += '\n';
  }
  if (file_) {
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fputc('\n', file_.get());
    std::fflush(file_.get());
  }
}

void Journal::Clear() {
  text_.clear();
  counts_.clear();
}

int Journal::CallCount(std::string_view function) const {
  auto it = counts_.find(function);
  return it == counts_.end() ? 0 : it->second;
}

void Journal::SetFile(const std::string& path) {
  if (path == filePath_ && (file_ || path.empty())) return;
  file_.reset();
  filePath_ = path;
  if (!path.empty()) file_.reset(std::fopen(path.c_str(), "ab"));
}

void Journal::AddSecret(const std::string& secret) {
  if (!secret.empty()) secrets_.insert(secret);
}

bool Journal::IsSecret(const std::string& value) const { return secrets_.count(value) != 0; }

std::string Journal::Shown(const std::string& value) const {
  return IsSecret(value) ? kMasked : Quoted(value);
}

}  // namespace zelk::sim
