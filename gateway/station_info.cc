/*
 * Builds the station text from the terminal columns in the request's first section, in a form
 * picked by StationType. Type "1" joins address and station directly, type "2" fills the sSetMac
 * template without a length limit, and numbers from 20 up go through ExpandStationTemplate, which
 * limits the length. Other types give an empty text. The overload returning a string wraps the one
 * that writes into out.
 */
#include "gateway/station_info.h"

#include <string_view>

#include "common/error.h"
#include "common/inter_public.h"
#include "common/number_text.h"

namespace zelk {

namespace {

// FieldByName that reads a missing column as empty. Most requests lack some station
// columns, and a raised lookup would cost more than the rest of the station text.
std::string FieldOrEmpty(TUnpackSection& s, const char* name, bool* missing = nullptr) {
  if (const TField* f = s.TryFieldByName(name)) return f->AsString();
  if (missing) *missing = true;
  return "";
}

std::string ReplaceAllIn(std::string text, const std::string& tag, const std::string& value) {
  // The search is exact in case and spares a replacement pass for tags the template does not use.
  if (text.find(tag) == std::string::npos) return text;
  return ReplaceAll(text, tag, value);
}

// Field numbers count from 0 within the "|" separated vc_entrust_site_ext: in "CPU1|a|b", field 1
// is "a".
struct Placeholder {
  const char* tag;
  int field;  // extension field number
};

// Every StationType but "1".
std::string OtherStationInfo(const Settings& settings, TUnpack& request) {
  int32_t type = 0;
  // A type that is not a number counts as 0 and so ends in the empty text.
  if (!TryStrToInt(settings.StationType, type)) type = 0;
  TUnpackSection& s = request.Section(0);
  // Bars become commas after the cut to 255; the swap is one character for one, so the limit still
  // holds.
  if (type >= 20)
    return ReplaceAll(ExpandStationTemplate(request, settings.sSetMac, 255), "|", ",");

  // Compared as text, so "02" does not select this form even though it parses as 2.
  if (settings.StationType == "2") {
    const std::string ip = FieldOrEmpty(s, "vc_entrust_ip");
    const std::string mac = FieldOrEmpty(s, "vc_entrust_station");
    const std::string hd = FieldOrEmpty(s, "vc_entrust_dkid");
    const std::string co = FieldOrEmpty(s, "vc_entrust_co");
    const std::string ext = FieldOrEmpty(s, "vc_entrust_site_ext");
    std::string r = settings.sSetMac;
    r = ReplaceAllIn(r, "%IP%", ip);
    r = ReplaceAllIn(r, "%MAC%", mac);
    r = ReplaceAllIn(r, "%HD%", hd);
    r = ReplaceAllIn(r, "%COMPANY%", co);
    // The extension parts are trimmed here, while ExpandStationTemplate inserts them as they come.
    r = ReplaceAllIn(r, "%CPUID%", GetSplitFieldTrim(ext, 0, '|'));
    r = ReplaceAllIn(r, "%INIP%", GetSplitFieldTrim(ext, 1, '|'));
    r = ReplaceAllIn(r, "%PHONE%", GetSplitFieldTrim(ext, 2, '|'));
    r = ReplaceAllIn(r, "%MOBDEV%", GetSplitFieldTrim(ext, 3, '|'));
    r = ReplaceAllIn(r, "%COMPUTER%", GetSplitFieldTrim(ext, 4, '|'));
    return r;
  }
  return "";
}

}  // namespace

std::string BuildStationInfo(const Settings& settings, TUnpack& request) {
  std::string out;
  BuildStationInfo(settings, request, out);
  return out;
}

void BuildStationInfo(const Settings& settings, TUnpack& request, std::string& out) {
  if (std::string_view(settings.StationType) == "1") {
    // The names made once, the text in one piece.
    static const std::string kIp = "vc_entrust_ip", kMac = "vc_entrust_station";
    TUnpackSection& s = request.Section(0);
    const TField* ip = s.TryFieldByName(kIp);
    const TField* mac = s.TryFieldByName(kMac);
    // Cleared before the early return, so a reused out cannot carry the previous request's station
    // into this one.
    out.clear();
    if (!ip || !mac) return;
    // Value is appended with its length, so the text does not depend on a terminator.
    out.append("IP:").append(ip->Value, ip->Len).append(",MAC:").append(mac->Value, mac->Len);
    return;
  }
  out = OtherStationInfo(settings, request);
}

std::string ExpandStationTemplate(TUnpack& request, const std::string& tmpl, int maxLen) {
  TUnpackSection& s = request.Section(0);
  auto field = [&s](const char* name) { return s.FindField(name).AsString(); };
  const std::string ext = field("vc_entrust_site_ext");
  auto extField = [&ext](int i) { return GetSplitField(ext, i, '|'); };

  std::string text = tmpl;
  text = ReplaceAllIn(text, "%IP%", Trim(field("vc_entrust_ip")));
  text = ReplaceAllIn(text, "%MAC%", Trim(field("vc_entrust_station")));
  text = ReplaceAllIn(text, "%HD%", field("vc_entrust_dkid"));
  text = ReplaceAllIn(text, "%COMPANY%", field("vc_entrust_co"));
  // Several tags may share a field, as %LIP% and %INIP% do. Fields 0 and 5 are left out because
  // the processor and disk values are filled in last, once the remaining length is known.
  static const Placeholder kExt[] = {
      {"%LIP%", 1},      {"%INIP%", 1},    {"%PHONE%", 2}, {"%MOBDEV%", 3},    {"%PCN%", 4},
      {"%COMPUTER%", 4}, {"%VER%", 6},     {"%OSV%", 7},   {"%SYSVER%", 7},    {"%COMNAME%", 8},
      {"%IIP%", 9},      {"%OUTERIP%", 9}, {"%SNO%", 10},  {"%PCTERNUM%", 10}, {"%PCRRO%", 11},
      {"%PCMOD%", 12},   {"%MAC2%", 13},   {"%IP2%", 14},  {"%IPORT%", 17},    {"%VOL%", 16},
  };
  for (const Placeholder& p : kExt) text = ReplaceAllIn(text, p.tag, extField(p.field));
  // Numbers outside 15 to 49 stay in the text as written, so %INDEX7% is left alone. The search
  // ends the loop early once no such tag remains.
  for (int i = 15; i <= 49 && text.find("%INDEX") != std::string::npos; ++i)
    text = ReplaceAllIn(text, "%INDEX" + std::to_string(i) + "%", extField(i));

  // Only one spelling is filled: with both present, %CPU% wins and %CPUID% stays in the text.
  const char* cpuTag = text.find("%CPU%") != std::string::npos     ? "%CPU%"
                       : text.find("%CPUID%") != std::string::npos ? "%CPUID%"
                                                                   : nullptr;
  const char* diskTag = text.find("%HDPT%") != std::string::npos ? "%HDPT%"
                        : text.find("%PI%") != std::string::npos ? "%PI%"
                                                                 : nullptr;
  const std::string cpu = extField(0), disk = extField(5);
  long long len = static_cast<long long>(text.size());
  if (cpuTag)
    len += static_cast<long long>(cpu.size()) - static_cast<long long>(std::string(cpuTag).size());
  if (diskTag)
    len +=
        static_cast<long long>(disk.size()) - static_cast<long long>(std::string(diskTag).size());
  const bool tooLong = len > maxLen;
  if (cpuTag) text = ReplaceAll(text, cpuTag, tooLong ? "NA" : cpu);
  if (diskTag) text = ReplaceAll(text, diskTag, tooLong ? "NA" : disk);
  // Zero or a negative maxLen turns this cut off.
  if (maxLen > 0 && static_cast<int>(text.size()) > maxLen)
    text.resize(static_cast<size_t>(maxLen));
  return text;
}

}  // namespace zelk
