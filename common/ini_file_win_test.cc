// The ini reader against the Windows profile functions, over the files of testdata/ini/:
// section names, every section read whole, the key list and every key's value. The
// differences the README names are left out of the comparison: lines without "=" are no
// entries, and a section or key with an empty name is not compared (the functions give such
// names meanings of their own). Built for Windows only; under wine it compares with wine's.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/inter_public.h"

namespace zelk {
namespace {

constexpr DWORD kBuffer = 1 << 16;

// The names or lines of a buffer the functions fill: texts ended by NUL, n bytes in all.
std::vector<std::string> Split(const std::vector<char>& buf, DWORD n) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    if (buf[i] == '\0') {
      out.emplace_back(buf.data() + from, i - from);
      from = i + 1;
    }
  }
  if (from < n) out.emplace_back(buf.data() + from, n - from);
  return out;
}

class Profile {
 public:
  explicit Profile(std::string path) : path_(std::move(path)), buf_(kBuffer) {}

  std::vector<std::string> SectionNames() {
    return Filled(GetPrivateProfileSectionNamesA(buf_.data(), kBuffer, path_.c_str()));
  }
  std::vector<std::string> SectionLines(const std::string& section) {
    return Filled(GetPrivateProfileSectionA(section.c_str(), buf_.data(), kBuffer, path_.c_str()));
  }
  std::vector<std::string> Keys(const std::string& section) {
    return Filled(GetPrivateProfileStringA(section.c_str(), nullptr, "", buf_.data(), kBuffer,
                                           path_.c_str()));
  }
  std::string Value(const std::string& section, const std::string& key, const char* def) {
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def, buf_.data(),
                                             kBuffer, path_.c_str());
    EXPECT_LT(n, kBuffer - 2) << "buffer too small";
    return std::string(buf_.data(), n);
  }

 private:
  std::vector<std::string> Filled(DWORD n) {
    EXPECT_LT(n, kBuffer - 2) << "buffer too small";
    return Split(buf_, n);
  }

  std::string path_;
  std::vector<char> buf_;
};

// "section/key: ours <...> windows <...>" for every difference.
std::vector<std::string> Compare(const std::string& path) {
  std::vector<std::string> diffs;
  auto differ = [&](const std::string& where, const std::string& ours, const std::string& win) {
    if (ours != win) diffs.push_back(where + ": ours <" + ours + "> windows <" + win + ">");
  };
  const IniFile ini = IniFile::Load(path);
  Profile win(path);

  // Windows lists every header; the reader, the first of each name.
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& n : win.SectionNames())
    if (seen.insert(UpperCase(n)).second) names.push_back(n);
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += "[" + x + "]";
    return s;
  };
  differ("section names", join(ini.SectionNames()), join(names));

  for (const std::string& section : names) {
    if (section.empty()) continue;
    const std::vector<IniEntry> entries = ini.ReadSection(section);
    std::vector<std::string> ours;
    std::vector<std::string> keys;
    for (const IniEntry& e : entries) {
      ours.push_back(e.key + "=" + e.value);
      keys.push_back(e.key);
    }
    std::vector<std::string> lines;
    std::set<std::string> asked;  // every line's key, lines without "=" included
    for (const std::string& line : win.SectionLines(section)) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) lines.push_back(line);
      asked.insert(line.substr(0, eq));
    }
    differ("[" + section + "] read whole", join(ours), join(lines));
    differ("[" + section + "] keys", join(keys), join(win.Keys(section)));
    for (const std::string& key : asked) {
      if (key.empty()) continue;
      for (const std::string& s : {section, UpperCase(section)}) {
        for (const std::string& k : {key, UpperCase(key)}) {
          differ("[" + s + "] " + k, ini.ReadString(s, k, "<def>"), win.Value(s, k, "<def>"));
        }
      }
    }
  }
  return diffs;
}

TEST(IniFileWin, ReadsEveryCorpusFileAsTheProfileFunctionsDo) {
  // The files are GBK, read as a Chinese Windows reads them (the test's environment sets
  // wine's code page).
  ASSERT_EQ(GetACP(), 936u) << "run with LC_ALL=zh_CN.UTF-8 under wine";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZELK_INI_TESTDATA)) {
    const std::string path = entry.path().string();
    ++files;
    for (const std::string& d : Compare(path)) ADD_FAILURE() << entry.path().filename() << " " << d;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zelk
