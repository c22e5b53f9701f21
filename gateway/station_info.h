// The station text sent with every counter request: where the order comes from, built from
// the front request's terminal fields in the form StationType chooses.
// Thread-safety: pure function of the request and the settings.
#pragma once

#include <string>

#include "gateway/settings.h"
#include "pack/unpack.h"

namespace zelk {

std::string BuildStationInfo(const Settings& settings, TUnpack& request);
// The same text into out, which keeps its room (built for every request).
void BuildStationInfo(const Settings& settings, TUnpack& request, std::string& out);
std::string ExpandStationTemplate(TUnpack& request, const std::string& tmpl, int maxLen);

}  // namespace zelk
