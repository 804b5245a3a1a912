/*
 * Tests the directory walk by recording each visit as a line and comparing the whole list. It
 * covers visit order and path form, links that are never followed, a visitor error ending the
 * walk, and a missing root. It also covers an unreadable directory whose error the visitor either
 * returns or ignores. Most tests run from inside a temporary directory and walk ".".
 */
#include "cmd/quillmet-vellumd/platform/walk.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmd/quillmet-vellumd/platform/test_support.h"

namespace quillmet::platform {
namespace {

using testing::ScopedChdir;
using testing::ScopedNoPermissionOverride;
using testing::TempDir;

// Walks "." and records each visit as its path, " dir" after a directory, and
// " ! error" when the visit carried one. The visitor hands errors back unless
// `pass_errors_on` is off, and fails by itself at the path `stop_at`.
struct Recorder {
  std::vector<std::string> visits;
  bool pass_errors_on = true;
  std::string stop_at;

  Status Walk(std::string_view root = ".") {
    return platform::Walk(root, [this](const Visit& v) -> Status {
      std::string line(v.path);
      if (v.info && v.info->is_directory) line += " dir";
      if (v.error) line += " ! " + v.error->Text();
      visits.push_back(line);
      // Error handling comes before stop_at, so a visit with an error at stop_at ends the walk
      // with its own error, not "stopped".
      if (v.error && pass_errors_on) return std::unexpected(*v.error);
      if (v.path == stop_at) return Fail("stopped");
      return {};
    });
  }
};

TEST(WalkTest, VisitsRootThenEntriesDepthFirstInByteOrder) {
  TempDir dir;
  // Z.py sorts before a.py because capitals have lower byte values, and .hidden comes first
  // because '.' is lower still. b's subtree comes before b.py because "b" sorts before "b.py".
  for (const char* file : {"a.py", "b/c.py", "b.py", "Z.py", ".hidden/x.py", "b/d/e.txt"}) {
    dir.WriteFile(file, "");
  }
  ScopedChdir cd(dir.path());
  Recorder recorder;
  ASSERT_TRUE(recorder.Walk());
  EXPECT_EQ(recorder.visits, (std::vector<std::string>{". dir", ".hidden dir", ".hidden/x.py", "Z.py", "a.py",
                                                       "b dir", "b/c.py", "b/d dir", "b/d/e.txt", "b.py"}));
}

TEST(WalkTest, LinksAreEntriesNeverFollowed) {
  TempDir dir;
  dir.WriteFile("real/f.py", "");
  // link.py points at a directory and dangling at nothing. lstat sees both as non-directories, so
  // neither is entered and f.py shows up only under real.
  std::filesystem::create_directory_symlink("real", dir.path() + "/link.py");
  std::filesystem::create_symlink("missing", dir.path() + "/dangling");
  ScopedChdir cd(dir.path());
  Recorder recorder;
  ASSERT_TRUE(recorder.Walk());
  EXPECT_EQ(recorder.visits,
            (std::vector<std::string>{". dir", "dangling", "link.py", "real dir", "real/f.py"}));
}

TEST(WalkTest, VisitorErrorEndsTheWalk) {
  TempDir dir;
  for (const char* file : {"a.py", "b/c.py", "b.py"}) dir.WriteFile(file, "");
  ScopedChdir cd(dir.path());
  Recorder recorder;
  // The visitor fails on "b" after recording it. WalkEntry returns before walking b's entries, so
  // b/c.py and b.py are never visited.
  recorder.stop_at = "b";
  Status status = recorder.Walk();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Text(), "stopped");
  EXPECT_EQ(recorder.visits, (std::vector<std::string>{". dir", "a.py", "b dir"}));
}

TEST(WalkTest, MissingRootIsReportedToTheVisitor) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  Recorder recorder;
  // lstat of the root fails, so the visitor gets one visit with no info and the error. Returning
  // the error makes Walk return it too.
  Status status = recorder.Walk("missing");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Text(), "lstat missing: no such file or directory");
  EXPECT_EQ(recorder.visits,
            (std::vector<std::string>{"missing ! lstat missing: no such file or directory"}));
}

class UnreadableDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"a.py", "b/inside.py", "c.py"}) dir_.WriteFile(file, "");
    // Mode 0 denies reading b's names, while b itself still passes lstat from the parent.
    chmod((dir_.path() + "/b").c_str(), 0);
    // The probe opens b the same way ReadSortedNames does. If it succeeds, the expected error
    // could never appear.
    if (DIR* probe = opendir((dir_.path() + "/b").c_str())) {
      closedir(probe);
      GTEST_SKIP() << "permission bits do not stop this process from reading a directory";
    }
  }
  // Restoring 0700 makes b enterable again once the test ends.
  void TearDown() override { chmod((dir_.path() + "/b").c_str(), 0700); }

  TempDir dir_;
  // Declared after dir_, so the directory exists before the change into it.
  ScopedChdir cd_{dir_.path()};
  ScopedNoPermissionOverride no_override_;
};

TEST_F(UnreadableDirectoryTest, VisitorReturningTheErrorEndsTheWalk) {
  Recorder recorder;
  Status status = recorder.Walk();
  ASSERT_FALSE(status);
  // The error concerns b's list of names, so the visit still has info and records " dir"; c.py is
  // never reached.
  EXPECT_EQ(status.error().Text(), "open b: permission denied");
  EXPECT_EQ(recorder.visits,
            (std::vector<std::string>{". dir", "a.py", "b dir ! open b: permission denied"}));
}

TEST_F(UnreadableDirectoryTest, VisitorIgnoringTheErrorSkipsTheDirectory) {
  Recorder recorder;
  recorder.pass_errors_on = false;
  ASSERT_TRUE(recorder.Walk());
  // Ignoring the error leaves b unentered, so b/inside.py is absent while c.py is still visited.
  EXPECT_EQ(recorder.visits,
            (std::vector<std::string>{". dir", "a.py", "b dir ! open b: permission denied", "c.py"}));
}

}  // namespace
}  // namespace quillmet::platform
