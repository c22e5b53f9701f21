// The process-wide objects of the loaded library, grouped by the start-up module that
// creates them; created at start-up in a fixed order and released in reverse order at
// shutdown (host/lifecycle.cc).
// Thread-safety: created and destroyed by the load/unload notifications only, while no
// export runs; in between the members are thread-safe as their own headers say.
#pragma once

#include <memory>
#include <string>

#include "async/async_context.h"
#include "async/async_records.h"
#include "async/clock.h"
#include "gateway/gateway.h"
#include "host/library_services.h"
#include "log/kw_write_log.h"
#include "mapping/mapping_tables.h"
#include "platform/platform.h"
#include "sync/uni_entry.h"

namespace zelk {

struct LibraryContext {
  // What the shared library hands its start-up: the imported message library, the clock.
  host::Services services;

  // Gateway binding: the library's own path and folders, the client library and its entry
  // points (gateway.api).
  std::string ModulePath;
  std::string libraryFolder;
  std::string exeFolder;
  platform::DynLib gatewayLibrary;
  // Its settings, ConnectList (with ConnectLock) and slAccoToKhh belong to the execution
  // module.
  Gateway gateway;

  // Message number sequence.
  std::unique_ptr<MsgIdSequence> msgIds;

  // Mapping configuration: the synchronous path's packs, readers and work buffer, the
  // tables and their caches.
  std::unique_ptr<SyncObjects> sync;
  std::unique_ptr<MappingTables> mapping;
  std::unique_ptr<MappingCaches> mappingCaches;

  // Asynchronous path: the host message library's message object, FrontAnwserQueue and
  // AsynMsgList.
  std::unique_ptr<AsyncPath> asyncPath;

  // Execution module: the log writer and the mapping file's version; ReqFixSessList,
  // MultiFunctionReuestLst and the reply thread (declared last: they borrow everything above
  // and go first).
  std::unique_ptr<TKwWriteLog> log;
  std::string mappingVersion;
  std::unique_ptr<AsyncExecution> asyncExec;
};

// The loaded library's objects; raises the start-up failure's message when start-up
// failed, and "library not loaded" outside the loaded state.
LibraryContext& Library();

// The log file prefix: the library's base name, its folder relative to the executable
// folder (separators dropped), and "_".
std::string LogFilePrefix(const std::string& modulePath, const std::string& exeFolder);

}  // namespace zelk
