// The log call every subsystem uses: applies the library-wide level, masks a secret and
// hands the text to the process's one log writer, which queues it and returns at once.
// Thread-safety: WriteLog may run on any thread; InstallLogWriter/RemoveLogWriter and
// SetLibraryLogLevel run only during start-up and shutdown.
//
//   WriteLog("调用 Fix_Connect 开始");
//   WriteLog("密码:" + pwd, pwd);   // pwd reaches the file as "***"
#pragma once

#include <string>
#include <string_view>

namespace zelk {

class TKwWriteLog;

void WriteLog(const std::string& msg);
// WriteLog of a line the caller built in its own room (a string would be one more copy).
void WriteLogView(std::string_view msg);
void WriteLog(const std::string& msg, const std::string& secret, int level = 0);

// Library-wide level ("log"/"logLevel" of zelkasyn.ini); entries above it are dropped.
void SetLibraryLogLevel(int level);
int LibraryLogLevel();

// Makes writer the destination of WriteLog; entries logged before any writer existed
// (at most a few thousand) are handed to it first. Passing nullptr detaches.
void InstallLogWriter(TKwWriteLog* writer);

}  // namespace zelk
