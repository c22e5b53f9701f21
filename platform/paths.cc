/*
 * Both splits cut at the last separator and leave it with the folder part, so folder plus name
 * gives back the path: "a/b.txt" becomes "a/" and "b.txt".
 */
#include "platform/platform.h"

namespace zelk::platform {

std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of(kPathSep == '\\' ? "\\/" : "/");
  if (cut == std::string::npos) return "";
  return path.substr(0, cut + 1);
}

std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of(kPathSep == '\\' ? "\\/" : "/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string SharedLibraryFileName(const std::string& stem) {
  return kSharedLibraryPrefix + stem + kSharedLibrarySuffix;
}

}  // namespace zelk::platform
