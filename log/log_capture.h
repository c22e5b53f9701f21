// Test support: the texts that reach the log while a capture is alive, through a log
// writer of its own installed as the process's writer.
// Thread-safety: one test thread; a LogCapture is the process's log writer while it lives.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "log/kw_write_log.h"
#include "log/write_log.h"
#include "platform/platform.h"

namespace zelk {

// Log texts written between construction and Texts(), without their time stamps.
class LogCapture {
 public:
  LogCapture() {
    static std::atomic<int> serial{0};
    const int n = serial++;
    dir_ = ::testing::TempDir() + "log_capture_" + std::to_string(n);
    Open();
    // Texts kept from before the first writer belong to earlier tests.
    if (n == 0) {
      Finish();
      Open();
    }
  }
  ~LogCapture() {
    Finish();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

 private:
  void Open() {
    platform::CreateDirs(dir_);
    file_ = dir_ + platform::kPathSep + "capture.log";
    platform::RemoveFile(file_);
    WriteLogOptions options;
    options.settingsFolder = dir_;
    const std::string file = file_;
    options.openFile = [file](const std::string&) { return std::fopen(file.c_str(), "ab"); };
    writer_ = std::make_unique<TKwWriteLog>("capture_", dir_, 100, options);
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

  std::string dir_;
  std::string file_;
  std::unique_ptr<TKwWriteLog> writer_;
};

}  // namespace zelk
