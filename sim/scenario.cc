/*
 * Reads a scenario from text in one pass over its lines. ParseScenario hands a freshly reset
 * Scenario to a Parser, whose Run cuts the text at newlines; Line sends a header to Header, which
 * selects the section and its entry, and sends a key to the handler of the current section. Values
 * go through small readers that check form and range and report to Fail, which keeps the first
 * error and so ends the loop. Finish then settles what depends on the whole text, which is why
 * rows may stand before template and a function before the [counter] section.
 */
#include "sim/scenario.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace zelk::sim {
namespace {

constexpr int kMaxGeneratedRows = 1000000;
constexpr int kMaxFill = 16 * 1024 * 1024;

// Cuts bytes up to and including the blank at both ends, so the '\r' of a Windows line ending goes
// too. The cast to unsigned char keeps bytes from 0x80 up, which a signed char would hold as
// negative and thus as "blank".
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Accepts a decimal number only when it fills the whole text and lies in lo..hi: "12" passes,
// "12a" and "" do not. errno is cleared first because strtoll sets it on overflow but never resets
// it. On failure out keeps its old value.
bool ToInt(const std::string& text, long long lo, long long hi, long long& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

class Parser {
 public:
  explicit Parser(Scenario& out) : out_(out) {}

  bool Run(const std::string& text, std::string& error) {
    size_t pos = 0;
    // The test is <= so that empty text still counts as one empty line. After the last line nl is
    // text.size(), pos becomes text.size() + 1, and the loop ends.
    while (pos <= text.size() && ok_) {
      size_t nl = text.find('\n', pos);
      if (nl == std::string::npos) nl = text.size();
      ++line_;
      Line(text.substr(pos, nl - pos));
      pos = nl + 1;
    }
    if (ok_) Finish();
    if (!ok_) error = error_;
    return ok_;
  }

 private:
  enum class Section { kNone, kCounter, kAccount, kFunction };

  void Fail(const std::string& why) {
    if (!ok_) return;
    ok_ = false;
    error_ = "line " + std::to_string(line_) + ": " + why;
  }

  void Line(const std::string& raw) {
    std::string s = Trim(raw);
    // A comment sign counts only as the first character of the trimmed line; further on it belongs
    // to the value.
    if (s.empty() || s[0] == '#' || s[0] == ';') return;
    if (s[0] == '[') return Header(s);
    // Only the first '=' splits the line, because a row has more of them: "row = 9101=abc" gives
    // the key "row" and the value "9101=abc".
    size_t eq = s.find('=');
    if (eq == std::string::npos) return Fail("expected key = value: " + s);
    std::string key = Trim(s.substr(0, eq));
    std::string value = Trim(s.substr(eq + 1));
    switch (section_) {
      case Section::kNone:
        return Fail("key before any section: " + key);
      case Section::kCounter:
        return CounterKey(key, value);
      case Section::kAccount:
        return AccountKey(key, value);
      case Section::kFunction:
        return FunctionKey(key, value);
    }
  }

  void Header(const std::string& s) {
    // A lone "[" fails here too, as its last character is not ']', so s has at least two
    // characters when s.size() - 2 is computed below.
    if (s.back() != ']') return Fail("unclosed section header: " + s);
    std::string inner = Trim(s.substr(1, s.size() - 2));
    size_t sp = inner.find_first_of(" \t");
    std::string kind = inner.substr(0, sp);
    std::string name = sp == std::string::npos ? "" : Trim(inner.substr(sp));
    if (kind == "counter" && name.empty()) {
      section_ = Section::kCounter;
    } else if (kind == "account" && !name.empty()) {
      // emplace leaves an existing entry alone and reports false, which turns a repeated header
      // into an error instead of a merge.
      if (!out_.accounts.emplace(name, Account{}).second)
        return Fail("account listed twice: " + name);
      // std::map does not move its elements on insertion, so this pointer and function_ stay valid
      // while later sections are added. Each is set before its section_ value, so the key handlers
      // can dereference it without a null check.
      account_ = &out_.accounts[name];
      section_ = Section::kAccount;
    } else if (kind == "function") {
      // Functions are keyed by number, not by text, so [function 7] and [function 007] count as
      // the same one.
      long long n = 0;
      if (!ToInt(name, 0, std::numeric_limits<int>::max(), n))
        return Fail("bad function number: " + name);
      if (!out_.functions.emplace(static_cast<int>(n), FunctionEntry{}).second)
        return Fail("function listed twice: " + name);
      function_ = &out_.functions[static_cast<int>(n)];
      section_ = Section::kFunction;
    } else {
      Fail("unknown section: " + s);
    }
  }

  // A value written in double quotes keeps its blanks; \" and \\ escape inside quotes.
  bool Text(const std::string& v, std::string& out) {
    if (v.empty() || v[0] != '"') {
      out = v;
      return true;
    }
    out.clear();
    for (size_t i = 1; i < v.size(); ++i) {
      // The backslash makes whatever follows it literal, so \n yields the letter n, not a line
      // break.
      if (v[i] == '\\' && i + 1 < v.size()) {
        out += v[++i];
      } else if (v[i] == '"') {
        // The closing quote must be the last character. In "a"b it is not, so the loop is left and
        // the value is reported as bad.
        if (i + 1 != v.size()) break;
        return true;
      } else {
        out += v[i];
      }
    }
    Fail("bad quoted text: " + v);
    return false;
  }

  bool Flag(const std::string& key, const std::string& v, bool& out) {
    if (v == "1" || v == "true" || v == "0" || v == "false") {
      out = v == "1" || v == "true";
      return true;
    }
    Fail(key + " wants 0 or 1: " + v);
    return false;
  }

  bool Number(const std::string& key, const std::string& v, long long lo, long long hi,
              long long& out) {
    if (ToInt(v, lo, hi, out)) return true;
    Fail(key + " wants a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ": " +
         v);
    return false;
  }

  void CounterKey(const std::string& key, const std::string& v) {
    bool b = false;
    if (key == "initialize") {
      if (Flag(key, v, b)) out_.initialize = b;
    } else if (key == "allocate") {
      if (Flag(key, v, b)) out_.allocate = b;
    } else if (key == "connect") {
      if (Flag(key, v, b)) out_.connect = b;
    } else if (key == "journal") {
      if (Flag(key, v, b)) out_.journal = b;
    } else if (key == "token") {
      // Only remembered here; Finish applies it, so it also reaches functions listed above this
      // line.
      if (Flag(key, v, b)) defaultToken_ = b ? 1 : 0;
    } else if (key == "seed") {
      long long n = 0;
      if (Number(key, v, 0, std::numeric_limits<uint32_t>::max(), n))
        out_.seed = static_cast<uint32_t>(n);
    } else if (key == "refuse") {
      std::string address;
      if (Text(v, address)) out_.refused.insert(address);
    } else {
      Fail("unknown key in [counter]: " + key);
    }
  }

  void AccountKey(const std::string& key, const std::string& v) {
    if (key == "password") {
      std::string p;
      if (!Text(v, p)) return;
      // With its terminator such a password just fits the 64-byte buffer that Fix_Encode works on.
      if (p.size() > 63) return Fail("password longer than 63 bytes");
      account_->password = p;
    } else if (key == "khh") {
      Text(v, account_->khh);
    } else if (key == "branch") {
      Text(v, account_->branch);
    } else if (key == "margin") {
      Flag(key, v, account_->margin);
    } else {
      Fail("unknown key in [account]: " + key);
    }
  }

  void FunctionKey(const std::string& key, const std::string& v) {
    FunctionEntry& f = *function_;
    bool b = false;
    long long n = 0;
    if (key == "create") {
      if (Flag(key, v, b)) f.create = b;
    } else if (key == "run") {
      if (Flag(key, v, b)) f.run = b;
    } else if (key == "token") {
      // An explicit 0 differs from the unset -1: Finish leaves it alone even when the counter's
      // default is 1.
      if (Flag(key, v, b)) f.token = b ? 1 : 0;
    } else if (key == "code") {
      if (Number(key, v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                 n))
        f.code = static_cast<int32_t>(n);
    } else if (key == "message") {
      Text(v, f.message);
    } else if (key == "latency") {
      if (Number(key, v, 0, 600000, n)) f.latencyMs = static_cast<int>(n);
    } else if (key == "reply_delay") {
      ReplyDelay(key, v, f);
    } else if (key == "pending_code") {
      if (Number(key, v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                 n))
        f.pendingCode = static_cast<int32_t>(n);
    } else if (key == "pending_message") {
      Text(v, f.pendingMessage);
    } else if (key == "rows") {
      if (Number(key, v, 0, kMaxGeneratedRows, n)) f.repeat = static_cast<int>(n);
    } else if (key == "row") {
      RowTemplate row;
      // Each row key adds one more fixed row, whereas a second template replaces the first,
      // because Row clears its target before reading.
      if (Row(v, row)) f.rows.push_back(std::move(row));
    } else if (key == "template") {
      if (Row(v, f.repeatRow)) f.hasTemplate = true;
    } else {
      Fail("unknown key in [function]: " + key);
    }
  }

  // N (ms, -1 = never) or MIN..MAX, a range each reply draws its delay from.
  void ReplyDelay(const std::string& key, const std::string& v, FunctionEntry& f) {
    constexpr long long kMaxDelay = 600000;
    size_t dots = v.find("..");
    long long lo = 0, hi = 0;
    if (dots == std::string::npos) {
      if (!Number(key, v, -1, kMaxDelay, lo)) return;
      // Equal bounds stand for a fixed delay: "500" is stored as 500 and 500, "10..50" as 10 and
      // 50.
      hi = lo;
    } else if (!ToInt(v.substr(0, dots), 0, kMaxDelay, lo) ||
               !ToInt(v.substr(dots + 2), lo, kMaxDelay, hi)) {
      return Fail(key + " wants MIN..MAX with 0 <= MIN <= MAX <= " + std::to_string(kMaxDelay) +
                  ": " + v);
    }
    f.replyDelayMs = static_cast<int>(lo);
    f.replyDelayMaxMs = static_cast<int>(hi);
  }

  // code = value | code = "value" | ...; an empty text is a row without fields.
  bool Row(const std::string& v, RowTemplate& row) {
    row.clear();
    size_t i = 0;
    // Each turn reads one cell and leaves i behind its '|'. For 9101=x | 9102="a b" the first turn
    // finds '=' at 4, takes "x" and stops at the bar; the second reads " 9102", whose blank ToInt
    // trims, and the quoted text.
    while (i < v.size()) {
      size_t eq = v.find('=', i);
      if (eq == std::string::npos) {
        Fail("expected code = value in row: " + v.substr(i));
        return false;
      }
      long long code = 0;
      if (!ToInt(v.substr(i, eq - i), 0, std::numeric_limits<int>::max(), code)) {
        Fail("bad field code in row: " + Trim(v.substr(i, eq - i)));
        return false;
      }
      size_t j = eq + 1;
      while (j < v.size() && (v[j] == ' ' || v[j] == '\t')) ++j;
      std::string text;
      // Quotes let a value hold '|' or outer blanks. Placeholders still work inside them, since
      // both branches hand their text to Pieces.
      if (j < v.size() && v[j] == '"') {
        size_t k = j + 1;
        for (; k < v.size() && v[k] != '"'; ++k) {
          if (v[k] == '\\' && k + 1 < v.size()) ++k;
          text += v[k];
        }
        if (k >= v.size()) {
          Fail("unclosed quote in row");
          return false;
        }
        j = k + 1;
        while (j < v.size() && (v[j] == ' ' || v[j] == '\t')) ++j;
        if (j < v.size() && v[j] != '|') {
          Fail("text after a quoted value in row");
          return false;
        }
      } else {
        size_t bar = v.find('|', j);
        if (bar == std::string::npos) bar = v.size();
        text = Trim(v.substr(j, bar - j));
        j = bar;
      }
      Cell cell;
      cell.field = static_cast<int>(code);
      if (!Pieces(text, cell.value)) return false;
      row.push_back(std::move(cell));
      // Steps over the bar, or stays at the end, which stops the loop. A bar with nothing after it
      // adds no cell.
      i = j < v.size() ? j + 1 : j;
    }
    return true;
  }

  bool Pieces(const std::string& text, std::vector<Piece>& out) {
    size_t i = 0;
    while (i < text.size()) {
      // Literal text and placeholders alternate: "v${row}-x" becomes the text "v", a kRow piece
      // and the text "-x". When no "${" is left, the rest is one literal piece, and a '$' without
      // a brace stays literal.
      size_t open = text.find("${", i);
      if (open != i) {
        Piece p;
        p.text = text.substr(i, open == std::string::npos ? std::string::npos : open - i);
        out.push_back(std::move(p));
        if (open == std::string::npos) break;
      }
      size_t close = text.find('}', open);
      if (close == std::string::npos) {
        Fail("unclosed ${ in: " + text);
        return false;
      }
      std::string name = text.substr(open + 2, close - open - 2);
      Piece p;
      long long n = 0;
      if (name == "row") {
        p.kind = Piece::kRow;
      } else if (name == "wtfs") {
        p.kind = Piece::kWtfs;
      } else if (name == "fbdm") {
        p.kind = Piece::kFbdm;
      } else if (name == "destfbdm") {
        p.kind = Piece::kDestFbdm;
      } else if (name == "node") {
        p.kind = Piece::kNode;
      } else if (name.rfind("fill:", 0) == 0 && ToInt(name.substr(5), 0, kMaxFill, n)) {
        p.kind = Piece::kFill;
        p.number = static_cast<int>(n);
      } else if (ToInt(name, 0, std::numeric_limits<int>::max(), n)) {
        p.kind = Piece::kField;
        p.number = static_cast<int>(n);
      } else {
        {
          Fail("unknown placeholder ${" + name + "}");
          return false;
        }
      }
      out.push_back(std::move(p));
      i = close + 1;
    }
    return true;
  }

  // Runs once all lines are read. It writes error_ itself because its finding belongs to a
  // function, not to the line the parser stopped at.
  void Finish() {
    for (auto& [number, f] : out_.functions) {
      if (f.repeat > 0 && !f.hasTemplate) {
        error_ = "function " + std::to_string(number) + ": rows without template";
        ok_ = false;
        return;
      }
      if (f.token < 0) f.token = defaultToken_;
    }
  }

  Scenario& out_;
  Section section_ = Section::kNone;
  Account* account_ = nullptr;
  FunctionEntry* function_ = nullptr;
  int defaultToken_ = 0;
  int line_ = 0;
  bool ok_ = true;
  std::string error_;
};

}  // namespace

bool ParseScenario(const std::string& text, Scenario& out, std::string& error) {
  // Clears what out held before, so a key left out of the text gets its default and not a value
  // from an earlier scenario.
  out = Scenario{};
  return Parser(out).Run(text, error);
}

}  // namespace zelk::sim
