#include "cmd/quillmet-vellumd/platform/walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "cmd/quillmet-vellumd/platform/filepath.h"
#include "daemon/lang/common/oserror.h"

namespace quillmet::platform {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

Result<EntryInfo> Lstat(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return std::unexpected(common::OsError("lstat", path, errno));
  return EntryInfo{.is_directory = S_ISDIR(st.st_mode)};
}

// The directory's entry names, without "." and "..", in byte-wise order.
// The directory is closed before its entries are walked, so the walk holds one
// descriptor at a time however deep it goes.
Result<std::vector<std::string>> ReadSortedNames(const std::string& path) {
  DirHandle dir(opendir(path.c_str()));
  if (!dir) return std::unexpected(common::OsError("open", path, errno));
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return std::unexpected(common::OsError("readdir", path, errno));
  // std::string compares as unsigned bytes, which is the order wanted.
  std::ranges::sort(names);
  return names;
}

Status WalkEntry(const std::string& path, const EntryInfo& info, const Visitor& visit) {
  if (!info.is_directory) return visit(Visit{path, info, std::nullopt});

  auto names = ReadSortedNames(path);
  std::optional<Error> list_error;
  if (!names) list_error = names.error();
  if (Status status = visit(Visit{path, info, list_error}); !status || !names) return status;

  for (const std::string& name : *names) {
    std::string child = Join(path, name);
    auto child_info = Lstat(child);
    Status status = child_info ? WalkEntry(child, *child_info, visit)
                               : visit(Visit{child, std::nullopt, child_info.error()});
    if (!status) return status;
  }
  return {};
}

}  // namespace

Status Walk(std::string_view root, const Visitor& visit) {
  std::string path(root);
  auto info = Lstat(path);
  if (!info) return visit(Visit{path, std::nullopt, info.error()});
  return WalkEntry(path, *info, visit);
}

}  // namespace quillmet::platform
