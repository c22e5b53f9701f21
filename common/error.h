// The one exception type of the library: a message text (GBK bytes) and nothing else.
// Thread-safe: immutable after construction.
#pragma once

#include <stdexcept>
#include <string>

namespace zelk {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zelk
