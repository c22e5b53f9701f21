// Loading zelkasyn.ini into the settings record (gateway/settings.h) at start-up.
// Thread-safety: start-up only.
#pragma once

#include <string>

#include "gateway/settings.h"

namespace zelk {

// The settings file: the library folder's zelkasyn.ini when it exists, else the executable
// folder's (used even when missing there too).
std::string SettingsPath(const std::string& libraryFolder, const std::string& exeFolder);
// Every key of the file with its default; a missing file or key is not an error. Raises
// zelk::Error for a CipherKey that is present but not 14 hexadecimal digits.
Settings LoadSettings(const std::string& path);

}  // namespace zelk
