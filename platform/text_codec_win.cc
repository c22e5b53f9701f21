// GBK and UTF-8 through the Windows code page functions, one run of well-formed input at a
// time so that bad bytes are replaced where they stand.
#include <windows.h>

#include <vector>

#include "platform/text_codec.h"
#include "platform/text_codec_scan.h"

namespace zelk::platform {

namespace {

constexpr UINT kGbk = 936;
constexpr wchar_t kWideReplacement = 0xFFFD;

// Appends the UTF-16 form of bytes [p, p+n) in code page cp; false when they are not valid
// there (nothing appended then).
bool AppendWide(UINT cp, const char* p, size_t n, std::wstring& out) {
  if (n == 0) return true;
  int len = static_cast<int>(n);
  int need = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, p, len, nullptr, 0);
  if (need <= 0) return false;
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(need));
  MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, p, len, &out[at], need);
  return true;
}

std::string WideTo(UINT cp, const std::wstring& wide) {
  if (wide.empty()) return "";
  int len = static_cast<int>(wide.size());
  // UTF-8 takes neither a default character nor the best-fit flag.
  DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = cp == CP_UTF8 ? nullptr : "?";
  BOOL usedDefault = FALSE;
  BOOL* used = cp == CP_UTF8 ? nullptr : &usedDefault;
  int need = WideCharToMultiByte(cp, flags, wide.data(), len, nullptr, 0, fallback, used);
  if (need <= 0) return "";
  std::string out(static_cast<size_t>(need), '\0');
  WideCharToMultiByte(cp, flags, wide.data(), len, &out[0], need, fallback, used);
  return out;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) {
  const char* s = gbk.data();
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  size_t n = gbk.size();
  std::wstring wide;
  size_t i = 0;
  while (i < n) {
    // A block of whole characters at once; when it holds a bad one, character by character.
    size_t end = i;
    for (int chars = 0; chars < 256 && end < n; ++chars) end += GbkCharLength(u + end, n - end);
    if (AppendWide(kGbk, s + i, end - i, wide)) {
      i = end;
      continue;
    }
    while (i < end) {
      size_t len = GbkCharLength(u + i, n - i);
      if (!AppendWide(kGbk, s + i, len, wide)) wide += kWideReplacement;
      i += len;
    }
  }
  return WideTo(CP_UTF8, wide);
}

std::string Utf8ToGbk(const std::string& utf8) {
  const char* s = utf8.data();
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  size_t n = utf8.size();
  std::wstring wide;
  size_t i = 0;
  while (i < n) {
    size_t run = i;
    size_t len = 0;
    while (run < n) {
      len = Utf8SeqLength(u + run, n - run);
      if (len == 0 || len == 4) break;
      run += len;
    }
    AppendWide(CP_UTF8, s + i, run - i, wide);  // well-formed, so it converts
    i = run;
    if (i < n) {
      // Code page 936 has nothing beyond the basic plane; a pair would give two "?".
      wide += L'?';
      i += len == 4 ? 4 : 1;
    }
  }
  return WideTo(kGbk, wide);
}

}  // namespace zelk::platform
