// Linux side of the platform layer.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "platform/platform.h"
#include "platform/text_codec.h"
#include "platform/thread.h"
#include "platform/thread_native.h"

namespace zelk::platform {

namespace {
// Null until the load notification records an address. Its constant initial value is in place
// before any constructor runs, so recording that early is not overwritten later.
void* g_module = nullptr;

// readlink writes no terminator, so the returned count sets the string's length. A failure gives
// "".
std::string ReadLink(const char* path) {
  std::vector<char> buf(4096);
  ssize_t n = readlink(path, buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  return std::string(buf.data(), static_cast<size_t>(n));
}

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;
}  // namespace

void SetModuleHandle(void* handle) { g_module = handle; }

std::string ModulePath() {
  Dl_info info{};
  // dladdr accepts any address inside a loaded file. With nothing recorded, this function's own
  // address serves, which in a statically linked binary lies in the executable itself.
  const void* addr = g_module ? g_module : reinterpret_cast<const void*>(&ModulePath);
  if (dladdr(addr, &info) && info.dli_fname && info.dli_fname[0]) {
    char resolved[4096];
    if (realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
  }
  return ReadLink("/proc/self/exe");
}

std::string ExeFolder() { return FolderOf(ReadLink("/proc/self/exe")); }

std::string CurrentDir() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "";
  return buf;
}

int LastErrorNumber() { return errno; }

DynLib::~DynLib() { Close(); }

namespace {
// dlerror clears its message as it hands it over, so this can be called only once per failure.
std::string LoaderReason() {
  const char* why = dlerror();
  return why ? why : "";
}
}  // namespace

bool DynLib::Open(const std::string& path) {
  Close();
  error_.clear();
  // Checked before errno is cleared, because a failing stat sets errno itself and would be
  // mistaken for the loader's reason.
  const bool exists = FileExists(path);
  errno = 0;
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_) return true;
  // dlopen reports through dlerror and need not set errno. A path that is no regular file counts
  // as ENOENT; otherwise errno is used if something set it, and ENOEXEC stands in when it is still
  // 0, so a failure never reports 0.
  const int number = !exists ? ENOENT : errno != 0 ? errno : ENOEXEC;
  error_ = LoaderReason();
  // Set last, since building the message may change errno and LastErrorNumber() reads it
  // afterwards.
  errno = number;
  return false;
}

void* DynLib::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  dlerror();  // a null symbol is told apart from a missing one by dlerror alone
  void* p = dlsym(handle_, name);
  error_ = p ? "" : LoaderReason();
  errno = p ? 0 : ENOENT;
  return p;
}

void DynLib::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

// The kernel keeps one directory entry per thread here, named by its number; "." and ".." are
// skipped. Returns -1 when the directory cannot be opened.
int ThreadCount() {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  int n = 0;
  while (const dirent* e = readdir(dir))
    if (e->d_name[0] != '.') ++n;
  closedir(dir);
  return n;
}

uint32_t TickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the low 32 bits, so the count restarts at 0 about every 49.7 days. Unsigned subtraction
  // of two readings still gives the right interval across one restart.
  return static_cast<uint32_t>(ms);
}

double NowDateTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm lt{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &lt);
  // tm_gmtoff is the local offset east of UTC in seconds, daylight saving included. Local noon on
  // 1970-01-02 gives 129600 seconds, or 1.5 days, and so 25570.5.
  double local = static_cast<double>(secs + lt.tm_gmtoff);
  double ms = static_cast<double>(ts.tv_nsec / 1000000);
  return kUnixEpochDays + (local + ms / 1000.0) / 86400.0;
}

void SleepMs(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted nanosleep writes the remaining time back into ts, so the loop sleeps only the
  // rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirs(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty() || DirExists(p)) return !p.empty();
  size_t cut = p.rfind('/');
  // Parents come first: "/a/b" creates "/a" before itself. The recursion ends at an existing
  // folder, at a name without a slash, or when the only slash is the leading one.
  if (cut != std::string::npos && cut > 0 && !CreateDirs(p.substr(0, cut))) return false;
  if (mkdir(p.c_str(), 0777) == 0) return true;
  // mkdir also fails when another thread or process created the folder after the check above; that
  // still counts as success.
  return DirExists(p);
}

bool RenameFile(const std::string& from, const std::string& to) {
  // An existing file at the target is replaced in one step. Renaming across file systems fails.
  return std::rename(from.c_str(), to.c_str()) == 0;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  struct stat st {};
  // A missing path, a folder and an unreadable entry all give the default stamp, so they compare
  // equal to each other.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
  s.exists = true;
  s.size = static_cast<int64_t>(st.st_size);
  s.writeTimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // Inode numbers are unique only within one file system, so the device number is mixed into the
  // upper half.
  s.id = (static_cast<uint64_t>(st.st_dev) << 32) ^ static_cast<uint64_t>(st.st_ino);
  return s;
}

int64_t WallClockNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::FILE* OpenAppendShared(const std::string& path) { return std::fopen(path.c_str(), "ab"); }

std::string ResourceVersion(const std::string& path) {
  // The build embeds "\x7fZELKVER=" + a.b.c.d + "\x7f"; the key is assembled here so this
  // code itself holds no copy of it.
  std::ifstream in(path, std::ios::binary);
  if (!in) return "0.0.0.0";
  const int64_t size = FileSize(path);
  // The whole file is read into memory, hence the limit of 1 GiB.
  if (size <= 0 || size > (int64_t{1} << 30)) return "0.0.0.0";
  std::string data(static_cast<size_t>(size), '\0');
  in.read(&data[0], size);
  // Drops the unread tail if the file shrank after its size was taken.
  data.resize(static_cast<size_t>(in.gcount()));
  std::string key = "\x7f";
  key += "ZELKVER=";
  size_t at = data.find(key);
  if (at == std::string::npos) return "0.0.0.0";
  size_t start = at + key.size();
  size_t end = data.find('\x7f', start);
  if (end == std::string::npos || end - start > 64) return "0.0.0.0";
  std::string v = data.substr(start, end - start);
  unsigned a, b, c, d;
  char extra;
  if (std::sscanf(v.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4) return "0.0.0.0";
  return "v" + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
         std::to_string(d);
}

void ReportToOperator(const std::string& gbk, const std::string& detail) {
  std::string line = GbkToUtf8(gbk);
  if (!detail.empty()) line += " (" + detail + ")";
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);  // one write: lines never interleave
}

void SetEnv(const std::string& name, const std::string& value) {
  if (value.empty())
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

// Threads.
struct WorkerThread::Native {
  pthread_t id{};
};

namespace {
struct StartArgs {
  void (*entry)(WorkerThread*);
  WorkerThread* self;
};
void* ThreadMain(void* p) {
  // Takes over the arguments that StartNative released and frees them when the thread function
  // returns.
  std::unique_ptr<StartArgs> a(static_cast<StartArgs*>(p));
  a->entry(a->self);
  return nullptr;
}
}  // namespace

// On failure both allocations are freed and out stays untouched. The new thread may already be
// running before out is set, so entry cannot count on finding it there.
bool StartNative(WorkerThread::Native*& out, void (*entry)(WorkerThread*), WorkerThread* self) {
  auto native = std::make_unique<WorkerThread::Native>();
  auto args = std::make_unique<StartArgs>(StartArgs{entry, self});
  if (pthread_create(&native->id, nullptr, &ThreadMain, args.get()) != 0) return false;
  args.release();  // owned by the thread now
  out = native.release();
  return true;
}

// Takes ownership of raw; null does nothing. Joining blocks until the thread has ended and then
// reclaims it, whereas detaching returns at once and lets the system reclaim it whenever it ends.
void FinishNative(WorkerThread::Native* raw, bool finished) {
  std::unique_ptr<WorkerThread::Native> native(raw);
  if (!native) return;
  if (finished)
    pthread_join(native->id, nullptr);
  else
    pthread_detach(native->id);
}

}  // namespace zelk::platform
