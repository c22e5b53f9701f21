// GBK and UTF-8 through iconv.
#include <errno.h>
#include <iconv.h>

#include <vector>

#include "platform/text_codec.h"
#include "platform/text_codec_scan.h"

namespace zelk::platform {

namespace {

constexpr char kUtf8Replacement[] = "\xEF\xBF\xBD";

// One conversion descriptor per call: iconv_t keeps shift state and must not be shared.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of in; skip(p, n) says how many bytes a rejected piece spans, which
  // becomes one replacement.
  template <typename Skip>
  std::string Run(const std::string& in, const std::string& replacement, Skip skip) {
    std::string out;
    std::vector<char> chunk(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
      char* dst = chunk.data();
      size_t dstLeft = chunk.size();
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      int err = errno;
      out.append(chunk.data(), chunk.size() - dstLeft);
      if (r != static_cast<size_t>(-1)) break;
      if (err == E2BIG) continue;
      // EILSEQ or EINVAL (cut short at the end): replace the piece and go on after it.
      out += replacement;
      size_t n = skip(reinterpret_cast<const unsigned char*>(src), srcLeft);
      if (n == 0 || n > srcLeft) n = 1;
      src += n;
      srcLeft -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// Without a converter every byte outside ASCII is replaced: wrong text beats a crash.
std::string AsciiOnly(const std::string& in, const std::string& replacement) {
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      out += replacement;
  }
  return out;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) {
  Converter c("UTF-8", "GBK");
  if (!c.Ok()) return AsciiOnly(gbk, kUtf8Replacement);
  return c.Run(gbk, kUtf8Replacement, GbkCharLength);
}

std::string Utf8ToGbk(const std::string& utf8) {
  Converter c("GBK", "UTF-8");
  if (!c.Ok()) return AsciiOnly(utf8, "?");
  return c.Run(utf8, "?", Utf8SeqLength);
}

}  // namespace zelk::platform
