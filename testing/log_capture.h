// The texts that reach the log while a capture is alive, through a log writer of its own
// installed as the process's writer.
// Thread-safety: one test thread; a LogCapture is the process's log writer while it lives.
#pragma once

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "log/kw_write_log.h"
#include "log/write_log.h"
#include "platform/platform.h"
#include "testing/files.h"

namespace zelk::testkit {

// Log texts written between construction and Texts(), without their time stamps.
class LogCapture {
 public:
  LogCapture() : dir_("log_capture") {
    static std::atomic<int> serial{0};
    const int n = serial++;
    Open();
    // Texts kept from before the first writer belong to earlier tests.
    if (n == 0) {
      Finish();
      Open();
    }
  }
  ~LogCapture() { Finish(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

 private:
  void Open() {
    file_ = dir_.Path() + "capture.log";
    platform::RemoveFile(file_);
    WriteLogOptions options;
    options.settingsFolder = dir_.Path();
    const std::string file = file_;
    options.openFile = [file](const std::string&) { return std::fopen(file.c_str(), "ab"); };
    writer_ = std::make_unique<TKwWriteLog>("capture_", dir_.Path(), 100, options);
    InstallLogWriter(writer_.get());
  }

 public:
  std::vector<std::string> Texts() {
    Finish();
    std::vector<std::string> texts;
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t arrow = line.find("-->");
      texts.push_back(arrow == std::string::npos ? line : line.substr(arrow + 3));
    }
    return texts;
  }

  // How many texts begin with prefix.
  int Count(const std::string& prefix) {
    int n = 0;
    for (const std::string& t : Texts())
      if (t.rfind(prefix, 0) == 0) ++n;
    return n;
  }

 private:
  void Finish() {
    if (!writer_) return;
    InstallLogWriter(nullptr);
    writer_->Stop();
    writer_.reset();
  }

  ScratchFolder dir_;
  std::string file_;
  std::unique_ptr<TKwWriteLog> writer_;
};

}  // namespace zelk::testkit
