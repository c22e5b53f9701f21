// Start-up and shutdown of the library: one start per module in a fixed order, each undone by
// its module's stop in the reverse order. Every stop copes with a start that failed part way
// or never ran, so a failed start-up runs them all.
#include <memory>

#include "common/byte_text.h"
#include "common/error.h"
#include "common/inter_public.h"
#include "gateway/fix_api.h"
#include "host/library_context.h"
#include "host/settings_file.h"
#include "log/cipher.h"
#include "log/write_log.h"
#include "mapping/mapping_file.h"
#include "platform/thread.h"

namespace zelk {

namespace {
// Owned: created by the load notification, destroyed by the unload notification, so its
// lifetime follows the platform's notifications rather than static destruction order.
LibraryContext* g_library = nullptr;
std::string* g_startupError = nullptr;
}  // namespace

LibraryContext& Library() {
  if (g_startupError) throw Error(*g_startupError);
  if (!g_library) throw Error("library not loaded");
  platform::WorkerThread::StartDeferred();
  return *g_library;
}

std::string LogFilePrefix(const std::string& modulePath, const std::string& exeFolder) {
  const std::string path = Trim(modulePath);
  const std::string file = platform::FileNameOf(path);
  std::string base =
      file.substr(0, file.rfind('.') == std::string::npos ? file.size() : file.rfind('.'));
  std::string relative;
  const long long count = static_cast<long long>(path.size()) -
                          static_cast<long long>(exeFolder.size()) -
                          static_cast<long long>(file.size()) - 1;
  // Only a library below the executable folder has a relative folder (the folder may be
  // spelled in another case than the library's path); its separators are dropped so the
  // prefix stays one file name.
  if (count > 0 && SameAsciiText(path.data(), exeFolder.data(), exeFolder.size())) {
    for (char c : path.substr(exeFolder.size(), static_cast<size_t>(count)))
      if (c != '\\' && c != '/') relative += c;
  }
  return base + relative + "_";
}

namespace {

// Gateway binding: the library's path, then the client library from the library's own
// folder with its entry points; any failure stops start-up.
void StartGatewayBinding(LibraryContext& c) {
  c.ModulePath = platform::ModulePath();
  c.libraryFolder = platform::FolderOf(c.ModulePath);
  c.exeFolder = platform::ExeFolder();
  LoadGatewayLibrary(c.libraryFolder, c.gatewayLibrary, c.gateway.api);
}

// No gateway operation runs at shutdown: connections still open stay as they are.
void StopGatewayBinding(LibraryContext& c) { c.gatewayLibrary.Close(); }

// Message number sequence: the counter and its lock.
void StartMessageNumbers(LibraryContext& c) { c.msgIds = std::make_unique<MsgIdSequence>(); }
void StopMessageNumbers(LibraryContext& c) { c.msgIds.reset(); }

// Mapping configuration: the synchronous path's objects, the tables and caches, and the
// mapping file read into the tables.
void StartMapping(LibraryContext& c) {
  c.sync = std::make_unique<SyncObjects>();
  c.mapping = std::make_unique<MappingTables>();
  c.mappingCaches = std::make_unique<MappingCaches>();
  c.mapping->exeFolder = c.exeFolder;
  c.mapping->fileName = c.exeFolder + "i_zelk_asyn.KWFront";
  LoadMappingFile(*c.mapping, *c.mappingCaches);
  SetMapping(c.mapping.get());
}

void StopMapping(LibraryContext& c) {
  SetMapping(nullptr);
  c.sync.reset();
  c.mappingCaches.reset();
  c.mapping.reset();
}

// Asynchronous path: the host message library's message object, FrontAnwserQueue and
// AsynMsgList; its stop releases the requests still pending and the message object.
void StartAsynchronous(LibraryContext& c) {
  c.asyncPath = std::make_unique<AsyncPath>(c.services.messages);
}
void StopAsynchronous(LibraryContext& c) { c.asyncPath.reset(); }

// Execution module: ConnectLock (part of ConnectList), the log writer, slAccoToKhh (part of
// the gateway), the settings, ConnectList, then the asynchronous path's ReqFixSessList,
// MultiFunctionReuestLst and reply thread once they exist, and the start-up line.
void StartExecution(LibraryContext& c) {
  const std::string logFolder = c.exeFolder + "frontlogs";
  c.log = std::make_unique<TKwWriteLog>(LogFilePrefix(c.ModulePath, c.exeFolder), logFolder, 100);
  InstallLogWriter(c.log.get());
  c.gateway.settings = LoadSettings(SettingsPath(c.libraryFolder, c.exeFolder));
  c.mappingVersion = MappingFileVersion(*c.mapping, *c.mappingCaches);
  SetLibraryLogLevel(c.gateway.settings.logLevel);
  SetCipherKey(c.gateway.settings.cipherKey);
  c.asyncExec = std::make_unique<AsyncExecution>(c.gateway, *c.mapping, *c.mappingCaches,
                                                 *c.services.clock, *c.msgIds, *c.asyncPath);
  AsyncExecution* exec = c.asyncExec.get();
  c.gateway.wakeReplyThread = [exec] { exec->Context().wakeReplyThread(); };
  c.asyncExec->StartReplyThread();
  WriteLog("当前目录：" + platform::CurrentDir() + "接口" + c.ModulePath + " 版本：" +
           GetFileVersionText(c.ModulePath) + ",kwfront:" + c.mappingVersion);
  const std::string& settingsPath = c.gateway.settings.path;
  WriteLog("映射文件：" + MappingFileSummary(*c.mapping) + " 设置文件：" + settingsPath +
           (platform::FileExists(settingsPath) ? "" : "(未找到)"));
}

// The reply thread stops first (it reads the registries and calls the gateway), releasing
// the counter requests still pending with their sessions. The connection records and
// slAccoToKhh go with the context; the log writer goes last, once its queue is written.
void StopExecution(LibraryContext& c) {
  c.gateway.wakeReplyThread = nullptr;
  c.asyncExec.reset();
  c.gateway.settings = Settings();
  InstallLogWriter(nullptr);
  if (c.log) c.log->Stop();
}

struct Module {
  void (*start)(LibraryContext&);
  void (*stop)(LibraryContext&);
};

// Shared utilities need no start.
const Module kModules[] = {
    {StartGatewayBinding, StopGatewayBinding},
    {StartMessageNumbers, StopMessageNumbers},
    {StartMapping, StopMapping},
    {StartAsynchronous, StopAsynchronous},
    {StartExecution, StopExecution},
};
constexpr int kModuleCount = static_cast<int>(sizeof kModules / sizeof kModules[0]);
void StopModules(LibraryContext& c) {
  for (int i = kModuleCount - 1; i >= 0; --i) kModules[i].stop(c);
}

}  // namespace

namespace host {

bool StartLibrary(const Services& services) {
  auto context = std::make_unique<LibraryContext>();
  context->services = services;
  try {
    for (const Module& m : kModules) m.start(*context);
  } catch (const std::exception& e) {
    g_startupError = std::make_unique<std::string>(e.what()).release();
    platform::ReportToOperator(e.what(), context->gatewayLibrary.LastError());
    StopModules(*context);
    return false;
  }
  g_library = context.release();
  return true;
}

void StopLibrary(bool processExit) {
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
  StopModules(*c);
}

}  // namespace host
}  // namespace zelk
