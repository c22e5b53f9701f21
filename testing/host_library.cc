/*
 * Loads a library by path and fills a table of typed function pointers from its symbols. Load
 * first gives up whatever library was held before, then checks the file and the required names,
 * and only after that fills the table. The table is cleared before the library behind it is closed
 * or released, so no pointer in it outlasts the handle.
 */
#include "testing/host_library.h"

namespace zelk::testkit {

namespace {

template <typename Fn>
void Resolve(const platform::DynLib& lib, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(lib.Symbol(name));
}

}  // namespace

std::string LibraryFileName() {
  return std::string("i_zelk_asyn") + platform::kSharedLibrarySuffix;
}

std::string GatewayStandInFileName() { return platform::SharedLibraryFileName("FixApi"); }

std::string HostLibrary::Load(const std::string& path,
                              std::initializer_list<const char*> required) {
  Release();
  exports_ = LibraryExports();
  if (!platform::FileExists(path)) return "library not found: " + path + "\n";
  if (!lib_.Open(path)) {
    return "cannot load " + path + " (error " + std::to_string(platform::LastErrorNumber()) + ")\n";
  }
  std::string problems;
  for (const char* name : required)
    if (!lib_.Symbol(name))
      problems += std::string("export ") + name + " not found in " + path + "\n";
  // Leaving before the table is filled keeps every pointer null, although lib_ is already open
  // here.
  if (!problems.empty()) return problems;
// One name gives both the lookup string and the member, whose type Resolve deduces for its cast.
#define ZELK_RESOLVE(name) Resolve(lib_, #name, exports_.name)
  ZELK_RESOLVE(UnAsynEntryEx);
  ZELK_RESOLVE(ExecThreadFuncEx);
  ZELK_RESOLVE(GetStockHolder);
  ZELK_RESOLVE(GetFundInfo);
  ZELK_RESOLVE(GetHisCurrentsInfo);
  ZELK_RESOLVE(GetCurrentsInfo);
  ZELK_RESOLVE(GetBusinessInfo);
  ZELK_RESOLVE(GetStockInfo);
  ZELK_RESOLVE(GetRealInfo);
  ZELK_RESOLVE(GetEntrustInfo);
  ZELK_RESOLVE(Withdraw);
  ZELK_RESOLVE(Entrust);
  ZELK_RESOLVE(SetPassword);
  ZELK_RESOLVE(UniEntry);
  ZELK_RESOLVE(DelConnect);
  ZELK_RESOLVE(TestConnect);
  ZELK_RESOLVE(AddConnect);
#undef ZELK_RESOLVE
  return "";
}

void HostLibrary::Close() {
  exports_ = LibraryExports();
  lib_.Close();
}

void HostLibrary::Release() {
  exports_ = LibraryExports();
  lib_.Release();
}

}  // namespace zelk::testkit
