/*
 * Tests absence checks and directory creation against a fixture. The fixture holds a file, a
 * dangling link, and two directories with restricted modes. Each test runs from inside the
 * temporary directory, so the cases use relative paths and the expected error texts show them as
 * given.
 */
#include "cmd/quillmet-vellumd/platform/filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>

#include "cmd/quillmet-vellumd/platform/test_support.h"

namespace quillmet::platform {
namespace {

using testing::ScopedChdir;
using testing::ScopedNoPermissionOverride;
using testing::TempDir;

// A directory holding a regular file, a link to nothing, a directory that may
// not be searched and one that may be searched but not written to.
class FilesystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("file", "");
    std::filesystem::create_symlink("nowhere", dir_.Path("dangling"));
    for (const auto& [name, mode] : kLocked) {
      std::filesystem::create_directory(dir_.Path(name));
      chmod(dir_.Path(name).c_str(), mode);
    }
  }
  void TearDown() override {
    // Both locked directories go back to 0700, so none of them is left without access once the
    // test ends.
    for (const auto& [name, mode] : kLocked) chmod(dir_.Path(name).c_str(), 0700);
  }

  static constexpr std::pair<const char*, mode_t> kLocked[] = {{"unsearchable", 0}, {"read-only", 0500}};

  TempDir dir_;
  // Declared after dir_, so the directory exists before the change into it, and the change is
  // undone before the directory goes.
  ScopedChdir cd_{dir_.path()};
  ScopedNoPermissionOverride no_override_;
};

TEST_F(FilesystemTest, ReportedAbsentOnlyWhenTheLookupFindsNothing) {
  // "dangling": stat follows the link, finds nothing and gets ENOENT, so the path is absent.
  // "unsearchable/x.db": stat gets EACCES, not ENOENT, so the path counts as taken.
  const std::pair<std::string, bool> cases[] = {
      {"dangling", true},
      {"unsearchable/x.db", false},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(ReportedAbsent(path), want) << "path: " << path;
}

TEST_F(FilesystemTest, MakeDirectoriesNamesTheDirectoryItCouldNotMake) {
  // "file/a": stat of "file" succeeds on a non-directory, so the error is ENOTDIR naming "file".
  // "read-only/a/b": recursion reaches the existing "read-only", mkdir of "read-only/a" is denied,
  // and that path is named rather than the deepest one.
  const std::pair<std::string, std::string> cases[] = {
      {"file/a", "mkdir file: not a directory"},
      {"read-only/a/b", "mkdir read-only/a: permission denied"},
  };
  for (const auto& [dir, want] : cases) {
    Status made = MakeDirectories(dir);
    ASSERT_FALSE(made) << "dir: " << dir;
    EXPECT_EQ(made.error().Text(), want);
  }
}

}  // namespace
}  // namespace quillmet::platform
