// Messages of the eleven exports kept for old hosts; each export only raises its message.
// Thread-safe: pure functions of the executable folder.
#pragma once

#include <string>

namespace zelk::host {

// Message raised by the legacy export with the given front function code (201 for
// SetPassword, 302 for Entrust, the path message for the others).
std::string LegacyMessage(int code, const std::string& exeFolder);

}  // namespace zelk::host
