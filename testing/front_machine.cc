#include "testing/front_machine.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "pack/unpack.h"

namespace zelk::testkit {

namespace fs = std::filesystem;

namespace {

// The file's new text; an empty one removes it.
void SetFile(const std::string& path, const std::string& text) {
  if (text.empty())
    platform::RemoveFile(path);
  else
    WriteFileBytes(path, text);
}

// Turns a null export into an exception that names it, before anything is called through the
// pointer.
template <typename Fn>
Fn Need(Fn fn, const char* name) {
  if (!fn) throw std::runtime_error(std::string("export missing: ") + name);
  return fn;
}

// Empty bytes leave columns and rows as they were, which is how a call without an answer ends up
// with none. Values are looked up by column name, so each row follows the order of columns.
void ParseInto(const std::string& bytes, std::vector<std::string>& columns,
               std::vector<std::vector<std::string>>& rows) {
  if (bytes.empty()) return;
  TUnpack u(true);
  u.Open(bytes.data(), static_cast<int32_t>(bytes.size()));
  TUnpackSection& s = u.Section(0);
  for (int c = 0; c < s.Cols(); ++c) columns.push_back(s.Name(c).AsString());
  for (s.First(); !s.Eof(); s.Next()) {
    std::vector<std::string> row;
    for (const std::string& c : columns) row.push_back(s.FindField(c).AsString());
    rows.push_back(row);
    // Ends the loop at the row count the section states, even if the cursor has not reported its
    // end.
    if (static_cast<int>(rows.size()) >= s.Rows()) break;
  }
}

// One of the test build's own exports.
template <typename Fn>
Fn TestHook(const HostLibrary& lib, const char* name) {
  void* p = lib.Symbol(name);
  if (!p) throw std::runtime_error(std::string("export missing: ") + name);
  return reinterpret_cast<Fn>(p);
}

}  // namespace

// The first column of that name wins. A row out of range raises through at(), a negative one too,
// since the cast makes it a huge index.
std::string Delivery::Value(int row, const std::string& column) const {
  for (size_t c = 0; c < columns.size(); ++c)
    if (columns[c] == column) return rows.at(static_cast<size_t>(row)).at(c);
  throw std::runtime_error("no column " + column);
}

std::string Answer::Value(int row, const std::string& column) const {
  for (size_t c = 0; c < columns.size(); ++c)
    if (columns[c] == column) return rows.at(static_cast<size_t>(row)).at(c);
  throw std::runtime_error("no column " + column);
}

void FrontMachine::SetMapping(const std::string& text) {
  SetFile(Folder() + "i_zelk_asyn.KWFront", text);
}
void FrontMachine::SetSettings(const std::string& text) {
  SetFile(Folder() + "zelkasyn.ini", text);
}
void FrontMachine::SetScenario(const std::string& text) {
  SetFile(Folder() + "FixApi.scenario", text);
}

void FrontMachine::ClearLogs() {
  std::error_code ec;
  fs::remove_all(fs::path(Folder() + "frontlogs"), ec);
}

bool FrontMachine::Load() { return LoadFrom(Folder()); }

bool FrontMachine::LoadFrom(const std::string& folder) {
  Unload();
  if (!lib_.Load(folder + LibraryFileName()).empty()) return false;
  sim_.Open(folder + GatewayStandInFileName());
  return true;
}

void FrontMachine::Unload() {
  sim_.Close();
  lib_.Close();
}

int FrontMachine::AddConnect(const std::string& host, int port, const std::string& branch,
                             const std::string& wtfs) {
  TConnectInfo info;
  // The zeroes supply the terminators: strncpy writes none when it cuts a text, and the copies
  // below stop one byte short of each array.
  std::memset(&info, 0, sizeof info);
  std::strncpy(info.sBranchNo, branch.c_str(), sizeof info.sBranchNo - 1);
  std::strncpy(info.sHost, host.c_str(), sizeof info.sHost - 1);
  info.iPort = port;
  std::strncpy(info.sWtfs, wtfs.c_str(), sizeof info.sWtfs - 1);
  return Need(Exports().AddConnect, "AddConnect")(info);
}

int FrontMachine::TestConnect(int connNo) {
  return Need(Exports().TestConnect, "TestConnect")(connNo);
}
int FrontMachine::DelConnect(int connNo) {
  return Need(Exports().DelConnect, "DelConnect")(connNo);
}

Answer FrontMachine::UniEntry(int func, int connNo, const Fields& fields, int32_t bufferSize) {
  return UniEntryRaw(func, connNo, MakeRequest(fields), bufferSize);
}

// The request is taken by value because the library parses it in place; the caller's string stays
// as it was. With nullBuffer the size is still passed as bufferSize, so a positive one makes the
// null-buffer refusal testable.
Answer FrontMachine::UniEntryRaw(int func, int connNo, std::string request, int32_t bufferSize,
                                 bool nullBuffer) {
  UniEntryFn fn = Need(Exports().UniEntry, "UniEntry");
  char* buf =
      nullBuffer ? nullptr : static_cast<char*>(std::malloc(static_cast<size_t>(bufferSize)));
  // Kept for comparison after the call, since the library may put another buffer in buf.
  char* given = buf;
  int size = bufferSize;
  int len = 0;
  Answer a;
  try {
    a.result = fn(func, connNo, request.empty() ? nullptr : &request[0],
                  static_cast<int>(request.size()), &buf, &size, &len, 0);
  } catch (const std::exception& e) {
    // Frees the buffer buf points to now, which need not be the one allocated above.
    std::free(buf);
    throw std::runtime_error(e.what());
  }
  a.bytes.assign(buf, static_cast<size_t>(len));
  a.capacity = size;
  // With nullBuffer the starting pointer is null, so a buffer the library allocated counts as
  // moved.
  a.moved = buf != given;
  std::free(buf);
  ParseInto(a.bytes, a.columns, a.rows);
  return a;
}

// The library gets the storage of message itself, so changes it makes there show in the caller's
// string. The error text is handed out on both ways, before the exception leaves as well.
int FrontMachine::UnAsynEntryEx(int connNo, int func, std::string& message, std::string* errBuf) {
  UnAsynEntryExFn fn = Need(Exports().UnAsynEntryEx, "UnAsynEntryEx");
  std::string text(256, '\0');
  char* buf = &text[0];
  int result = 0;
  try {
    result = fn(connNo, func, message.empty() ? nullptr : &message[0],
                static_cast<int>(message.size()), &buf, 0, 0);
  } catch (const std::exception& e) {
    if (errBuf) *errBuf = text.c_str();
    throw std::runtime_error(e.what());
  }
  // Going through c_str() cuts the 256 zero-filled bytes at the first zero, leaving just the text.
  if (errBuf) *errBuf = text.c_str();
  return result;
}

Delivery FrontMachine::ExecThreadFuncEx(int bufferSize) {
  ExecThreadFuncExFn fn = Need(Exports().ExecThreadFuncEx, "ExecThreadFuncEx");
  Delivery d;
  char* buf = static_cast<char*>(std::malloc(static_cast<size_t>(bufferSize)));
  // Carries the buffer's room in and the answer's length out.
  int size = bufferSize;
  try {
    d.result = fn(0, &d.reqData, &buf, &d.reqDataLen, &d.errNo, &size, &d.pendingCount);
  } catch (const std::exception& e) {
    std::free(buf);
    throw std::runtime_error(e.what());
  }
  // Bytes are taken only for result 0; otherwise answer stays empty and the parse below adds no
  // columns or rows.
  if (d.result == 0) d.answer.assign(buf, static_cast<size_t>(size));
  std::free(buf);
  ParseInto(d.answer, d.columns, d.rows);
  return d;
}

void FrontMachine::SetClock(double dateTime) {
  TestHook<void (*)(double)>(lib_, "ZelkTest_SetClock")(dateTime);
}
void FrontMachine::AdvanceClock(double seconds) {
  TestHook<void (*)(double)>(lib_, "ZelkTest_AdvanceClock")(seconds);
}
void FrontMachine::SetLastMsgID(unsigned last) {
  TestHook<void (*)(unsigned)>(lib_, "ZelkTest_SetLastMsgID")(last);
}

void FrontMachine::SimManualClock(bool manual) {
  auto fn = reinterpret_cast<int (*)(int)>(sim_.Symbol("FixSim_SetManualClock"));
  if (fn) fn(manual ? 1 : 0);
}
void FrontMachine::SimAdvance(int ms) {
  auto fn = reinterpret_cast<int (*)(int)>(sim_.Symbol("FixSim_AdvanceClock"));
  if (fn) fn(ms);
}

void FrontMachine::SetTraceSink(TraceLineFn fn, void* context) {
  TestHook<void (*)(TraceLineFn, void*)>(lib_, kTraceSinkExport)(fn, context);
}

std::string FrontMachine::Journal() {
  auto fn = reinterpret_cast<int (*)(char*, int)>(sim_.Symbol("FixSim_Journal"));
  if (!fn) return "";
  // Asks for the length first, then fetches with one byte more for the terminator, which the
  // resize drops: a length of 5 gives a buffer of 6 and a text of 5.
  int n = fn(nullptr, 0);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  fn(&text[0], n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

void FrontMachine::ClearJournal() {
  auto fn = reinterpret_cast<void (*)()>(sim_.Symbol("FixSim_ClearJournal"));
  if (fn) fn();
}

int FrontMachine::OpenSessions() {
  auto fn = reinterpret_cast<int (*)()>(sim_.Symbol("FixSim_OpenSessions"));
  return fn ? fn() : -1;
}

int FrontMachine::CallCount(const std::string& fixFunction) {
  auto fn = reinterpret_cast<int (*)(const char*)>(sim_.Symbol("FixSim_CallCount"));
  return fn ? fn(fixFunction.c_str()) : -1;
}

std::string FrontMachine::LogText(int waitMs) {
  // Waits before reading, to give lines still being written time to reach the files.
  platform::SleepMs(static_cast<uint32_t>(waitMs));
  std::string all;
  std::error_code ec;
  fs::path root(Folder() + "frontlogs");
  if (!fs::exists(root, ec)) return all;
  // The iteration order is unspecified, so with several log files the joined text need not be in
  // order of time; look for lines in it rather than rely on their sequence across files.
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file(ec)) all += ReadFileBytes(it->path().string());
  return all;
}

}  // namespace zelk::testkit
