/*
 * Table tests for the lexical path functions, each printing its input beside any mismatch.
 */
#include "cmd/quillmet-vellumd/platform/filepath.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmet::platform {
namespace {

struct JoinCase {
  std::vector<std::string_view> pieces;
  std::string want;
};

TEST(JoinTest, JoinsAndCleans) {
  // JoinPieces gives "" for no pieces or only empty ones, but "." when cleaning leaves nothing, as
  // for "a" and "..". A ".." after the root is dropped, while one at the start of a relative join
  // is kept.
  const JoinCase cases[] = {
      {{"", ""}, ""},
      {{}, ""},
      {{"/Users/dev", ".cache", "quillmet"}, "/Users/dev/.cache/quillmet"},
      {{"", ".cache", "quillmet"}, ".cache/quillmet"},
      {{"a", "", "b"}, "a/b"},
      {{"a//b", "c/"}, "a/b/c"},
      {{"a", ".", "b", "./c"}, "a/b/c"},
      {{"/a", "b", "..", "c"}, "/a/c"},
      {{"/s/python/snapshots", "..", "widgets"}, "/s/python/widgets"},
      {{"/", "..", "x"}, "/x"},
      {{"..", "x"}, "../x"},
      {{"a", "..", ".."}, ".."},
      {{".", "a.py"}, "a.py"},
      {{"."}, "."},
      {{"a", ".."}, "."},
      {{"/"}, "/"},
      {{"acme", "widgets app"}, "acme/widgets app"},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(JoinPieces(c.pieces), c.want) << "pieces: " << ::testing::PrintToString(c.pieces);
  }
}

// Join accepts std::string, std::string_view and literals alike, because each is turned into a
// string_view.
TEST(JoinTest, VariadicFormTakesMixedStrings) {
  std::string home = "/home/u";
  EXPECT_EQ(Join(home, std::string_view(".cache"), "x/"), "/home/u/.cache/x");
}

TEST(CleanTest, Lexical) {
  // "..a" and "b.." are ordinary names, not ".." elements, and "a/../.." keeps one ".." that
  // nothing can cancel.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "."},
      {"/", "/"},
      {"//a//b//", "/a/b"},
      {"./", "."},
      {"../../a", "../../a"},
      {"a/../..", ".."},
      {"a/b/../../../c", "../c"},
      {"/../a", "/a"},
      {"a/./b/.", "a/b"},
      {"..a/b..", "..a/b.."},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(Clean(path), want) << "path: " << path;
}

TEST(ParentDirectoryTest, UpToTheLastSlashCleaned) {
  // "fresh/" ends at its last "/", so the whole name is the parent, cleaned to "fresh".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"x.db", "."},
      {"/x.db", "/"},
      {"a//b/./x.db", "a/b"},
      {"fresh/", "fresh"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(ParentDirectory(path), want) << "path: " << path;
}

}  // namespace
}  // namespace quillmet::platform
