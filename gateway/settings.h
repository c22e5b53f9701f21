// The settings of zelkasyn.ini, every key with its default: the record the gateway and the
// log read. The host loads it once at start-up (host/settings_file.h); read-only afterwards.
// Thread-safety: immutable once loaded; read from any thread.
#pragma once

#include <string>

#include "log/cipher.h"

namespace zelk {

struct Settings {
  int VersionId = 1;
  std::string AppName = "marvolen";
  std::string AppVersion = "2.0";
  std::string pszFBDM = "9999";
  std::string DestFBDM = "1001";
  std::string ConnUser;
  std::string ConnPwd;
  std::string FileCertPath;
  std::string FileCertPwd;
  std::string FileCertCA;
  std::string ProcotolType;
  bool VerifyServer = false;
  int ConnOutTime = 30;
  std::string StationType = "1";
  std::string sSetMac = "[%IP%]_[%MAC%]_[%HD%]";
  bool IsReplyed = true;
  int logLevel = 0;
  CipherKey cipherKey = DefaultCipherKey();
  std::string path;  // the file chosen (it may not exist)
};

}  // namespace zelk
