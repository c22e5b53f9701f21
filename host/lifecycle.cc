#include "common/error.h"
#include "common/inter_public.h"
#include "gateway/fix_api.h"
#include "host/library_context.h"
#include "host/library_main.h"
#include "host/settings.h"
#include "log/cipher.h"
#include "log/write_log.h"
#include "mapping/mapping_file.h"
#include "platform/thread.h"

namespace zelk {

namespace {
// Owned: created by OnLoad, destroyed by OnUnload, so its lifetime follows the
// platform's notifications rather than static destruction order.
LibraryContext* g_library = nullptr;
std::string* g_startupError = nullptr;
}  // namespace

LibraryContext& Library() {
  if (g_startupError) throw Error(*g_startupError);
  if (!g_library) throw Error("library not loaded");
  platform::WorkerThread::StartDeferred();
  return *g_library;
}

namespace {
// Whether path starts with folder, ASCII letters in either case: a host may load the library
// by a path spelled in another case than its own executable's.
bool SameFolderText(const std::string& path, const std::string& folder) {
  if (path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(path[i]),
                  b = static_cast<unsigned char>(folder[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}
}  // namespace

std::string LogFilePrefix(const std::string& modulePath, const std::string& exeFolder) {
  const std::string path = Trim(modulePath);
  const std::string file = platform::FileNameOf(path);
  std::string base =
      file.substr(0, file.rfind('.') == std::string::npos ? file.size() : file.rfind('.'));
  std::string relative;
  const long long count = static_cast<long long>(path.size()) -
                          static_cast<long long>(exeFolder.size()) -
                          static_cast<long long>(file.size()) - 1;
  // Only a library below the executable folder has a relative folder; its separators are
  // dropped so the prefix stays one file name.
  if (count > 0 && SameFolderText(path, exeFolder)) {
    for (char c : path.substr(exeFolder.size(), static_cast<size_t>(count)))
      if (c != '\\' && c != '/') relative += c;
  }
  return base + relative + "_";
}

namespace host {

namespace {

void Startup(LibraryContext& c) {
  // Gateway binding.
  c.ModulePath = platform::ModulePath();
  c.LibraryFolder = platform::FolderOf(c.ModulePath);
  c.ExeFolder = platform::ExeFolder();
  LoadGatewayLibrary(c.LibraryFolder, c.gatewayLibrary, c.gateway.api);

  // Mapping configuration and the synchronous path's objects.
  c.sync = std::make_unique<SyncObjects>();
  c.mapping = std::make_unique<MappingTables>();
  c.mappingCaches = std::make_unique<MappingCaches>();
  c.mapping->exeFolder = c.ExeFolder;
  c.mapping->fileName = c.ExeFolder + "i_zelk_asyn.KWFront";
  LoadMappingFile(*c.mapping, *c.mappingCaches);
  SetMapping(c.mapping.get());

  // Execution module.
  const std::string logFolder = c.ExeFolder + "frontlogs";
  c.log = std::make_unique<TKwWriteLog>(LogFilePrefix(c.ModulePath, c.ExeFolder), logFolder, 100);
  InstallLogWriter(c.log.get());
  c.gateway.settings = LoadSettings(SettingsPath(c.LibraryFolder, c.ExeFolder));
  c.mappingVersion = MappingFileVersion(*c.mapping, *c.mappingCaches);
  SetLibraryLogLevel(c.gateway.settings.logLevel);
  SetCipherKey(c.gateway.settings.cipherKey);
  WriteLog("当前目录：" + platform::CurrentDir() + "接口" + c.ModulePath + " 版本：" +
           GetFileVersionText(c.ModulePath) + ",kwfront:" + c.mappingVersion);
  const std::string& settingsPath = c.gateway.settings.path;
  WriteLog("映射文件：" + MappingFileSummary(*c.mapping) + " 设置文件：" + settingsPath +
           (platform::FileExists(settingsPath) ? "" : "(未找到)"));
}

}  // namespace

bool OnLoad() {
  auto context = std::make_unique<LibraryContext>();
  try {
    Startup(*context);
  } catch (const std::exception& e) {
    g_startupError = std::make_unique<std::string>(e.what()).release();
    platform::ReportToOperator(e.what(), context->gatewayLibrary.LastError());
    SetMapping(nullptr);
    InstallLogWriter(nullptr);
    if (context->log) context->log->Stop();
    return false;
  }
  g_library = context.release();
  return true;
}

void OnUnload(bool processExit) {
  std::unique_ptr<std::string> error(g_startupError);
  g_startupError = nullptr;
  std::unique_ptr<LibraryContext> c(g_library);
  g_library = nullptr;
  if (!c) return;
  if (processExit) {
    // Other threads are gone and their locks may be held: only write what is queued. The
    // writer stays installed (and alive); it drops whatever comes after.
    c->log->FlushAtExit();
    (void)c.release();  // freeing memory the process is about to drop gains nothing
    return;
  }
  SetMapping(nullptr);
  c->sync.reset();
  c->mappingCaches.reset();
  c->mapping.reset();
  c->gatewayLibrary.Close();
  InstallLogWriter(nullptr);
  c->log->Stop();
}

}  // namespace host
}  // namespace zelk
