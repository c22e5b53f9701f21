// What differs between Windows and Linux: paths, loading libraries, time, files, versions.
// Thread-safe: every function may run on any thread; none keeps mutable state except
// the module handle recorded once at load time.
//
//   std::string dir = zelk::platform::ExeFolder();        // ends with kPathSep
//   zelk::platform::DynLib lib;
//   if (!lib.Open(dir + "FixApi.dll")) { ... lib.LastError() ... }
//   void* fn = lib.Symbol("Fix_Run");
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zelk::platform {

#ifdef _WIN32
inline constexpr char kPathSep = '\\';
inline constexpr char kSharedLibraryPrefix[] = "";
inline constexpr char kSharedLibrarySuffix[] = ".dll";
// A failed start-up makes loading the library fail (Windows); otherwise the library stays
// loaded, failed, and every export raises the failure (Linux).
inline constexpr bool kFailedStartupRefusesLoad = true;
#else
inline constexpr char kPathSep = '/';
inline constexpr char kSharedLibraryPrefix[] = "lib";
inline constexpr char kSharedLibrarySuffix[] = ".so";
inline constexpr bool kFailedStartupRefusesLoad = false;
#endif

// File name of a shared library the library loads, by its stem: "FixApi" gives FixApi.dll
// on Windows and libFixApi.so on Linux.
std::string SharedLibraryFileName(const std::string& stem);

// Full path of the file this code was loaded from (the library, or a test binary that links
// the code statically).
std::string ModulePath();
// Folder of the host process's executable, ending with kPathSep.
std::string ExeFolder();
// The process's current directory, without a trailing separator.
std::string CurrentDir();
// Folder part of a path, ending with kPathSep ("" when the path has none).
std::string FolderOf(const std::string& path);
// File name part of a path.
std::string FileNameOf(const std::string& path);

// The platform's last error number (GetLastError / errno).
int LastErrorNumber();

// A loaded shared library; closed by the destructor unless Release()d.
class DynLib {
 public:
  DynLib() = default;
  ~DynLib();
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;

  bool Open(const std::string& path);    // false: LastErrorNumber() tells why
  void* Symbol(const char* name) const;  // nullptr when missing
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  void Release() { handle_ = nullptr; }  // leaves the library loaded for good
  // The loader's own words for the last failed Open or Symbol (dlerror, or the system's
  // message text); "" after a success.
  const std::string& LastError() const { return error_; }

 private:
  void* handle_ = nullptr;
  mutable std::string error_;
};

// Threads of this process, for tests of what a library leaves running after its unload.
int ThreadCount();

// Milliseconds since system start; wraps around like the Windows tick count.
uint32_t TickCountMs();
// Local date-time as days since 1899-12-30 with the time of day as fraction.
double NowDateTime();
void SleepMs(uint32_t ms);

// Files. Paths are byte strings in the system's code page.
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
bool CreateDirs(const std::string& path);  // with missing parents; true when it exists after
bool RenameFile(const std::string& from, const std::string& to);
int64_t FileSize(const std::string& path);  // -1 when it cannot be read

// What tells one state of a file from another without reading it. Two stamps of a file
// that was rewritten may still be equal: same size, and a write time within the same tick
// of the file system's clock (see WallClockNs).
struct FileStamp {
  bool exists = false;
  int64_t size = 0;
  int64_t writeTimeNs = 0;  // last write, nanoseconds since 1970 (as fine as the disk keeps it)
  uint64_t id = 0;          // the file itself (inode, file index): a file put in its place differs
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && size == o.size && writeTimeNs == o.writeTimeNs && id == o.id;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp StampOf(const std::string& path);
// The system clock that write times are taken from, nanoseconds since 1970.
int64_t WallClockNs();
// Opens for appending, creating it when missing, with reading and writing allowed to others.
std::FILE* OpenAppendShared(const std::string& path);

// "v" + the four numbers of the file's version (Windows: the version resource; Linux: the
// marker the build embeds), or "0.0.0.0" when the file has none.
std::string ResourceVersion(const std::string& path);

// Sets (or with an empty value removes) an environment variable of this process.
void SetEnv(const std::string& name, const std::string& value);
// Removes a file; false when it could not.
bool RemoveFile(const std::string& path);

// Tells the operator at once, outside the log: one line on standard error (as UTF-8 on
// Linux, whose terminals expect it) and on Windows the debugger output too. gbk is the
// system's text; detail, when given, is the system's own (a loader's reason), shown after
// it in parentheses as it is.
void ReportToOperator(const std::string& gbk, const std::string& detail = "");

// Records the library's own module for ModulePath(); called from the load notification.
void SetModuleHandle(void* handle);

}  // namespace zelk::platform
