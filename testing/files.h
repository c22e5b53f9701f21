// Where tests find their files and keep their own: the folder of the running binary (where
// the build puts the library and the stand-ins), scratch folders, and whole-file reads and
// writes of bytes as they are.
// Thread-safety: the functions may run on any thread; a ScratchFolder belongs to one test.
//
//   testkit::ScratchFolder dir("settings");
//   const std::string ini = dir.Write("zelkasyn.ini", "[Set]\nVersionId=2\n");
#pragma once

#include <string>

namespace zelk::testkit {

// Folder of the running binary (or of the shared library this code is linked into), ending
// with the path separator.
std::string BinFolder();

// The whole file's bytes; "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes bytes exactly as given, replacing the file.
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A fresh empty folder under the system's temporary folder, unique to the process and the
// call, removed with its contents by the destructor.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Ends with the path separator.
  const std::string& Path() const { return path_; }
  // Writes name in the folder (bytes as given); its full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // Removes the folder now, for a process that ends without running destructors.
  void Remove();

 private:
  std::string path_;
};

}  // namespace zelk::testkit
