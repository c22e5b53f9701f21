// The process-wide objects of the loaded library, created at start-up in a fixed order and
// released in reverse order at shutdown.
// Thread-safety: created and destroyed by the load/unload notifications only, while no
// export runs; in between the members are thread-safe as their own headers say.
#pragma once

#include <memory>
#include <string>

#include "gateway/gateway.h"
#include "log/kw_write_log.h"
#include "mapping/mapping_tables.h"
#include "platform/platform.h"
#include "sync/uni_entry.h"

namespace zelk {

struct LibraryContext {
  std::string ModulePath;
  std::string LibraryFolder;
  std::string ExeFolder;
  platform::DynLib gatewayLibrary;
  Gateway gateway;
  std::unique_ptr<SyncObjects> sync;
  std::unique_ptr<MappingTables> mapping;
  std::unique_ptr<MappingCaches> mappingCaches;
  std::unique_ptr<TKwWriteLog> log;
  std::string mappingVersion;
};

// The loaded library's objects; raises the start-up failure's message when start-up
// failed, and "library not loaded" outside the loaded state.
LibraryContext& Library();

// The log file prefix: the library's base name, its folder relative to the executable
// folder (separators dropped), and "_".
std::string LogFilePrefix(const std::string& modulePath, const std::string& exeFolder);

}  // namespace zelk
