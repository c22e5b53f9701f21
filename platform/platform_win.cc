// Windows side of the platform layer.
#include <direct.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/thread.h"
#include "platform/thread_native.h"

namespace zelk::platform {

namespace {
HMODULE g_module = nullptr;

// Without a handle from SetModuleHandle, asks which module holds this function's own address; in a
// DLL that is the DLL, not the program that loaded it. UNCHANGED_REFCOUNT leaves no reference to
// give back. A failed lookup returns null, which ModuleFileName takes for the executable.
HMODULE OwnModule() {
  if (g_module) return g_module;
  HMODULE h = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&OwnModule), &h);
  return h;
}

std::string ModuleFileName(HMODULE h) {
  char buf[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(h, buf, MAX_PATH);
  return std::string(buf, n);
}

bool IsDir(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // The invalid value has all bits set, the directory bit too, so it must be ruled out first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

void SetModuleHandle(void* handle) { g_module = static_cast<HMODULE>(handle); }

std::string ModulePath() { return ModuleFileName(OwnModule()); }

std::string ExeFolder() { return FolderOf(ModuleFileName(nullptr)); }

std::string CurrentDir() {
  char buf[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryA(MAX_PATH, buf);
  return std::string(buf, n);
}

int LastErrorNumber() { return static_cast<int>(GetLastError()); }

DynLib::~DynLib() { Close(); }

namespace {
// The system's message for the last error, which stays the last error.
std::string SystemReason() {
  const DWORD number = GetLastError();
  char buf[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           number, 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) --n;
  // FormatMessageA may change the last error; putting it back lets LastErrorNumber still report
  // the failed load after Open returns.
  SetLastError(number);
  return std::string(buf, n);
}
}  // namespace

bool DynLib::Open(const std::string& path) {
  Close();
  error_.clear();
  handle_ = LoadLibraryA(path.c_str());
  if (!handle_) error_ = SystemReason();
  return handle_ != nullptr;
}

// With no library open it returns before touching error_, so the reason a failed Open left there
// stays readable; otherwise each lookup replaces it, with an empty text on success.
void* DynLib::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  void* p = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
  error_ = p ? "" : SystemReason();
  return p;
}

void DynLib::Close() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

int ThreadCount() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  const DWORD self = GetCurrentProcessId();
  int n = 0;
  THREADENTRY32 e;
  e.dwSize = sizeof e;
  for (BOOL more = Thread32First(snap, &e); more; more = Thread32Next(snap, &e))
    if (e.th32OwnerProcessID == self) ++n;
  CloseHandle(snap);
  return n;
}

uint32_t TickCountMs() { return GetTickCount(); }

// Builds days since 1899-12-30 in local time, with the time of day as the fraction: ticks / 10000
// are milliseconds, / 86400000 days. Noon on 1899-12-31 is day 109206.5 from 1601 and comes out as
// 1.5.
double NowDateTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // FILETIME counts 100 ns from 1601-01-01, which is 109205 days before 1899-12-30.
  double days = static_cast<double>(u.QuadPart / 10000) / 86400000.0;
  return days - 109205.0;
}

void SleepMs(uint32_t ms) { Sleep(ms); }

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& path) { return IsDir(path); }

bool CreateDirs(const std::string& path) {
  std::string p = path;
  while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  if (p.empty()) return false;
  if (IsDir(p)) return true;
  size_t cut = p.find_last_of("\\/");
  if (cut != std::string::npos && cut > 0 && p[cut - 1] != ':' && !CreateDirs(p.substr(0, cut)))
    return false;
  if (CreateDirectoryA(p.c_str(), nullptr)) return true;
  // Creation also fails when someone else made the folder since the check above; that counts as
  // success, a regular file of that name does not.
  return IsDir(p);
}

// MoveFileA refuses an existing target, so nothing is overwritten.
bool RenameFile(const std::string& from, const std::string& to) {
  return MoveFileA(from.c_str(), to.c_str()) != 0;
}

int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return -1;
  return (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

namespace {
// FILETIME counts 100 ns from 1601-01-01, 11644473600 s before 1970-01-01.
int64_t FileTimeToUnixNs(const FILETIME& ft) {
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // 116444736000000000 ticks, the start of 1970, give 0, and 10000000 more give 1000000000 ns, one
  // second.
  return (static_cast<int64_t>(u.QuadPart) - 116444736000000000LL) * 100;
}
}  // namespace

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  // Opened for no access at all, so writers and deleters are not in its way.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A missing file ends here with the default stamp; so does a folder, which CreateFileA opens
  // only with FILE_FLAG_BACKUP_SEMANTICS.
  if (h == INVALID_HANDLE_VALUE) return s;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info)) {
    s.exists = true;
    s.size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    s.writeTimeNs = FileTimeToUnixNs(info.ftLastWriteTime);
    // Volume serial and file index overlap in this mix, so an id is good for comparing, not for
    // taking apart.
    s.id = (static_cast<uint64_t>(info.dwVolumeSerialNumber) << 40) ^
           (static_cast<uint64_t>(info.nFileIndexHigh) << 32) ^ info.nFileIndexLow;
  }
  CloseHandle(h);
  return s;
}

int64_t WallClockNs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return FileTimeToUnixNs(ft);
}

std::FILE* OpenAppendShared(const std::string& path) {
  return _fsopen(path.c_str(), "ab", _SH_DENYNO);
}

std::string ResourceVersion(const std::string& path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return "0.0.0.0";
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return "0.0.0.0";
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &len) || !info)
    return "0.0.0.0";
  return "v" + std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}

void ReportToOperator(const std::string& gbk, const std::string& detail) {
  std::string line = gbk;
  if (!detail.empty()) line += " (" + detail + ")";
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  OutputDebugStringA(line.c_str());
}

// An empty value removes the variable from both copies: null deletes it in the process
// environment, and _putenv does so for a name with nothing after the equals sign.
void SetEnv(const std::string& name, const std::string& value) {
  // Both the process environment and the C runtime's copy, which getenv reads.
  SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
  _putenv((name + "=" + value).c_str());
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

// Threads. The body's end is signalled through WorkerThread's own condition, so Stop never
// waits for the thread's exit, which would need the loader lock during unload.
struct WorkerThread::Native {
  HANDLE handle = nullptr;
  void (*entry)(WorkerThread*) = nullptr;
  WorkerThread* self = nullptr;
};

namespace {
DWORD WINAPI ThreadMain(LPVOID p) {
  auto* n = static_cast<WorkerThread::Native*>(p);
  n->entry(n->self);
  return 0;
}
}  // namespace

bool StartNative(WorkerThread::Native*& out, void (*entry)(WorkerThread*), WorkerThread* self) {
  auto native = std::make_unique<WorkerThread::Native>();
  native->entry = entry;
  native->self = self;
  // The new thread may run before handle is stored and before out is set, so ThreadMain relies on
  // entry and self alone, both filled in above.
  native->handle = CreateThread(nullptr, 0, &ThreadMain, native.get(), 0, nullptr);
  if (!native->handle) return false;
  out = native.release();
  return true;
}

// Takes ownership of raw: Native is freed and the handle closed whether or not the body finished.
// Closing the handle does not end the thread. Null is accepted and does nothing.
void FinishNative(WorkerThread::Native* raw, bool finished) {
  std::unique_ptr<WorkerThread::Native> native(raw);
  if (!native) return;
  // A short wait lets a finished thread leave; inside the unload notification it cannot.
  if (finished) WaitForSingleObject(native->handle, 50);
  CloseHandle(native->handle);
}

}  // namespace zelk::platform
