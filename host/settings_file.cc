/*
 * Picks the settings file and reads it into a Settings record. Loading starts from a
 * default-constructed record and passes each field's current value as the fallback, so an absent
 * key leaves its default in place. CipherKey differs: it is read as text, then parsed, and a
 * malformed value ends the load with an error.
 */
#include "host/settings_file.h"

#include "common/error.h"
#include "common/ini_file.h"
#include "platform/platform.h"

namespace zelk {

std::string SettingsPath(const std::string& libraryFolder, const std::string& exeFolder) {
  const std::string name = "zelkasyn.ini";
  // The name is appended directly, so both folders must already end with a separator.
  if (platform::FileExists(libraryFolder + name)) return libraryFolder + name;
  return exeFolder + name;
}

Settings LoadSettings(const std::string& path) {
  Settings s;
  // Kept even when no such file exists, because the start-up log line reports the path and whether
  // it was found.
  s.path = path;
  IniFile ini = IniFile::Load(path);
  const std::string set = "Set";
  s.VersionId = ini.ReadInteger(set, "VersionId", s.VersionId);
  s.AppName = ini.ReadString(set, "AppName", s.AppName);
  s.AppVersion = ini.ReadString(set, "AppVersion", s.AppVersion);
  s.pszFBDM = ini.ReadString(set, "pszFBDM", s.pszFBDM);
  s.DestFBDM = ini.ReadString(set, "DestFBDM", s.DestFBDM);
  s.ConnUser = ini.ReadString(set, "ConnUser", s.ConnUser);
  s.ConnPwd = ini.ReadString(set, "ConnPwd", s.ConnPwd);
  s.FileCertPath = ini.ReadString(set, "FileCertPath", s.FileCertPath);
  s.FileCertPwd = ini.ReadString(set, "FileCertPwd", s.FileCertPwd);
  s.FileCertCA = ini.ReadString(set, "FileCertCA", s.FileCertCA);
  s.ProcotolType = ini.ReadString(set, "ProcotolType", s.ProcotolType);
  s.VerifyServer = ini.ReadBool(set, "VerifyServer", s.VerifyServer);
  s.ConnOutTime = ini.ReadInteger(set, "ConnOutTime", s.ConnOutTime);
  s.StationType = ini.ReadString(set, "StationType", s.StationType);
  s.sSetMac = ini.ReadString(set, "sSetMac", s.sSetMac);
  s.IsReplyed = ini.ReadBool(set, "IsReplyed", s.IsReplyed);
  s.logLevel = ini.ReadInteger("log", "logLevel", s.logLevel);
  // A mistyped private key must not fall back to the published default.
  const std::string key = ini.ReadString(set, "CipherKey", "");
  // A blank or absent key skips the parse and keeps the default key; the error names file and
  // section but leaves out the value.
  if (!key.empty() && !ParseCipherKey(key, s.cipherKey))
    throw Error("设置文件[" + path + "]的[" + set + "]节CipherKey无效,应为14位十六进制数字");
  return s;
}

}  // namespace zelk
