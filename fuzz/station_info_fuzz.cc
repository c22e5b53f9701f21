// Fuzzes the station text: StationType and sSetMac of [Set], the front request's terminal
// fields in [Request] (read as UniEntry reads it, and once more with exact names), through
// BuildStationInfo and ExpandStationTemplate, whose text never passes its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/ini_file.h"
#include "common/number_text.h"
#include "fuzz/text_input.h"
#include "gateway/settings.h"
#include "gateway/station_info.h"

namespace {

using namespace zelk;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const IniFile ini = IniFile::FromText(std::string(reinterpret_cast<const char*>(data), size));
  Settings settings;
  settings.StationType = ini.ReadString("Set", "StationType", settings.StationType);
  settings.sSetMac = ini.ReadString("Set", "sSetMac", settings.sSetMac);
  const int maxLen = ini.ReadInteger("Set", "MaxLen", 255);
  int32_t type = 0;
  const bool extended = TryStrToInt(settings.StationType, type) && type >= 20;

  fuzz::RequestReader request;
  if (!request.Open(fuzz::PackText(ini.ReadSection("Request"), 2))) std::abort();
  for (bool exact : {false, true}) {
    request.Reader().Section(0).CaseSensitive = exact;
    const std::string station = BuildStationInfo(settings, request.Reader());
    if (extended) Check(station.size() <= 255);
    const std::string expanded = ExpandStationTemplate(request.Reader(), settings.sSetMac, maxLen);
    if (maxLen > 0) Check(expanded.size() <= static_cast<size_t>(maxLen));
  }
  return 0;
}
