/*
 * Checks whether a path is free to create, and creates a chain of directories. ReportedAbsent
 * trusts only an ENOENT from stat. MakeDirectories recurses toward the root until stat finds an
 * existing path, then creates each level on the way back down, so an error names the directory
 * that failed.
 */
#include "cmd/quillmet-vellumd/platform/filesystem.h"

#include <sys/stat.h>

#include <cerrno>

#include "cmd/quillmet-vellumd/platform/filepath.h"
#include "daemon/lang/common/oserror.h"

namespace quillmet::platform {

bool ReportedAbsent(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat st;
  // Any other stat failure, such as EACCES below an unsearchable directory, counts as present.
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

Status MakeDirectories(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(common::OsError("mkdir", dir, ENOTDIR));
  }
  std::string parent = ParentDirectory(dir);
  // The recursion stops where the parent equals the path itself; otherwise the parents are made
  // first.
  if (parent != dir) {
    if (Status made = MakeDirectories(parent); !made) return made;
  }
  if (::mkdir(dir.c_str(), 0777) != 0) {
    // errno is saved here because the second stat below can overwrite it.
    int err = errno;
    // Made meanwhile, or a name like "a/.." that only exists once its parent does.
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return std::unexpected(common::OsError("mkdir", dir, err));
  }
  return {};
}

}  // namespace quillmet::platform
