// What zelk-host needs around a call of an export: the answer buffer on the heap that host
// and library share, and a call that catches what the library raises.
// Thread-safety: an AnswerBuffer belongs to one thread; RaisedBy keeps no state.
//
//   AnswerBuffer buf;
//   std::string raised = RaisedBy([&] { result = lib.UniEntry(..., buf.Data(), buf.Size(), &len);
//   });
#pragma once

#include <cstdlib>
#include <exception>
#include <string>

#include "platform/text_codec.h"

namespace zelk::host_tool {

// Malloc'd here, possibly moved by the library's realloc, freed here.
class AnswerBuffer {
 public:
  static constexpr int kFirstSize = 4096;

  AnswerBuffer() : data_(static_cast<char*>(std::malloc(kFirstSize))) {
    if (data_) size_ = kFirstSize;
  }
  ~AnswerBuffer() { std::free(data_); }
  AnswerBuffer(const AnswerBuffer&) = delete;
  AnswerBuffer& operator=(const AnswerBuffer&) = delete;

  char** Data() { return &data_; }
  int* Size() { return &size_; }
  const char* Bytes() const { return data_; }
  int Capacity() const { return size_; }

 private:
  char* data_;
  int size_ = 0;
};

// Runs call; "" when it returned, else the text (UTF-8) of what it raised.
template <typename Call>
std::string RaisedBy(Call call) {
  try {
    call();
    return "";
  } catch (const std::exception& e) {
    std::string text = platform::GbkToUtf8(e.what());
    return text.empty() ? "an exception without a message" : text;
  } catch (...) {
    return "an exception that is no std::exception";
  }
}

}  // namespace zelk::host_tool
