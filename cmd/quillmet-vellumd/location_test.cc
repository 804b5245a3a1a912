/*
 * Tests dbDirectory and gitPathParts against real repositories. Each test makes repositories in a
 * GitSandbox whose .git/config ends with a given remote section, then runs dbDirectory with a
 * logger stamped by FixedTime. It compares both the directory and the full log, so the exact text
 * of a warning is part of what is checked.
 */
#include "cmd/quillmet-vellumd/location.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cmd/quillmet-vellumd/git/test_support.h"

namespace quillmet::cmd {
namespace {

using git::testing::GitSandbox;
using platform::testing::FixedTime;
using platform::testing::kFixedTimePrefix;

constexpr std::string_view kHome = "/Users/dev";
constexpr std::string_view kUnknownDirectory =
    "/Users/dev/.cache/quillmet/python/snapshots/unknown/unknown/process/latest";

// Builds the whole log line dbDirectory writes: the fixed time prefix, the fallback notice, the
// cause and a newline.
std::string Warning(std::string_view cause) {
  return std::string(kFixedTimePrefix) +
         "Unable to get git organziation and project, defaulting to \"unknown\", \"unknown\": " +
         std::string(cause) + "\n";
}

// A repository whose .git/config ends with `config`, and the directory and
// log output that dbDirectory gives for it.
struct Outcome {
  std::string directory;
  std::string log;
};

// Runs dbDirectory on sandbox repository `repo`, with git's directory and environment from
// ClientOptions, and captures what it logs.
Outcome DirectoryFor(const GitSandbox& sandbox, std::string_view repo, std::string_view home = kHome) {
  std::ostringstream log;
  platform::Logger logger(log, FixedTime);
  std::string directory = dbDirectory(logger, home, sandbox.ClientOptions(repo));
  return Outcome{directory, log.str()};
}

// Directories in the table below are given between this base and "/process/latest".
constexpr std::string_view kBase = "/Users/dev/.cache/quillmet/python/";

struct UrlCase {
  std::string_view fetch_url;
  std::string_view directory;
  std::string_view warning_cause;  // empty: no warning
};

TEST(DbDirectoryTest, NamesTheDirectoryAfterOriginsPath) {
  // Empty organisation or project pieces vanish from the joined path, as with "/acme/.hidden" and
  // "//widgets". A ".." organisation cleans "snapshots/" away, and a decoded "%20" stays in the
  // name. Paths with more or fewer than two "/" fall back to unknown.
  const UrlCase cases[] = {
      {"https://github.com/acme/widgets.git", "snapshots/acme/widgets", ""},
      {"git://host/acme/widgets", "snapshots/acme/widgets", ""},
      {"https://u:p@host:8443/acme/widgets.git?x=1#f", "snapshots/acme/widgets", ""},
      {"git@github.com:acme/widgets.git", "snapshots/acme/widgets", ""},
      {"git@github.com:/acme/widgets.git", "snapshots/acme/widgets", ""},
      {"ssh://git@host:22/acme/my.widgets.git", "snapshots/acme/my", ""},
      {"https://host/acme/.hidden", "snapshots/acme", ""},
      {"https://host//widgets", "snapshots/widgets", ""},
      {"https://host/acme/widgets%20app.git", "snapshots/acme/widgets app", ""},
      {"https://host/../widgets.git", "widgets", ""},
      {"repos/acme/widgets.git", "snapshots/acme/widgets", ""},
      {"https://host/group/sub/widgets.git", "snapshots/unknown/unknown", "Unable parse remote origin"},
      {"https://host/acme/widgets.git/", "snapshots/unknown/unknown", "Unable parse remote origin"},
      {"host:widgets.git", "snapshots/unknown/unknown", "Unable parse remote origin"},
      {"/srv/repos/widgets.git", "snapshots/unknown/unknown", "Unable parse remote origin"},
      {"https://host:x/acme/widgets", "snapshots/unknown/unknown",
       "Error parsing remote.origin.url: parse git url: invalid port \":x\" after host"},
      {"https://host/acme/widgets%zz", "snapshots/unknown/unknown",
       "Error parsing remote.origin.url: parse git url: invalid url escape \"%zz\""},
  };
  GitSandbox sandbox;
  int n = 0;
  for (const UrlCase& c : cases) {
    // Each case gets a fresh repository, because MakeRepo appends to .git/config and reusing one
    // would pile up the url lines of earlier cases.
    std::string repo = "repo" + std::to_string(n++);
    sandbox.MakeRepo(repo, "[remote \"origin\"]\n\turl = " + std::string(c.fetch_url) + "\n");
    Outcome got = DirectoryFor(sandbox, repo);
    EXPECT_EQ(got.directory, std::string(kBase) + std::string(c.directory) + "/process/latest")
        << c.fetch_url;
    EXPECT_EQ(got.log, c.warning_cause.empty() ? "" : Warning(c.warning_cause)) << c.fetch_url;
  }
}

TEST(DbDirectoryTest, FallsBackToUnknownWhenGitCannotTell) {
  GitSandbox sandbox;
  sandbox.MakeRepo("no-origin", "[remote \"upstream\"]\n\turl = https://host/acme/widgets\n");
  // This origin section has a fetch refspec but no url. The test expects that to surface as
  // ParseUrl's empty-string error.
  sandbox.MakeRepo("no-url", "[remote \"origin\"]\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n");

  Outcome no_origin = DirectoryFor(sandbox, "no-origin");
  EXPECT_EQ(no_origin.directory, kUnknownDirectory);
  EXPECT_EQ(no_origin.log, Warning("no remote named \"origin\" found"));

  Outcome no_url = DirectoryFor(sandbox, "no-url");
  EXPECT_EQ(no_url.directory, kUnknownDirectory);
  EXPECT_EQ(no_url.log, Warning("Error parsing remote.origin.url: parse git url: empty string"));

  // With an empty home the directory becomes relative, since Join skips the empty first piece.
  Outcome no_home = DirectoryFor(sandbox, "no-origin", "");
  EXPECT_EQ(no_home.directory, ".cache/quillmet/python/snapshots/unknown/unknown/process/latest");
}

TEST(DbDirectoryTest, GitFailuresBecomeWarnings) {
  GitSandbox sandbox;
  // An unterminated section header makes git config fail, so ReadConfig's error, with git's exit
  // status and message, becomes the warning's cause.
  sandbox.MakeRepo("broken", "[unterminated\n");
  Outcome broken = DirectoryFor(sandbox, "broken");
  EXPECT_EQ(broken.directory, kUnknownDirectory);
  std::string want_start =
      Warning("Error reading git config: run git config -z --list: exit status 128: fatal: bad config line ");
  want_start.pop_back();  // the line goes on with git's line number
  EXPECT_TRUE(broken.log.starts_with(want_start)) << broken.log;

  std::ostringstream log;
  platform::Logger logger(log, FixedTime);
  // A PATH without git makes NewClient fail to find the executable, which is the first step of
  // gitPathParts.
  std::string directory =
      dbDirectory(logger, kHome, git::Options{"", std::vector<std::string>{"PATH=/nonexistent"}});
  EXPECT_EQ(directory, kUnknownDirectory);
  EXPECT_EQ(log.str(), Warning("Error querying git: executable file \"git\" not found in PATH"));
}

TEST(GitPathPartsTest, ReturnsOrganisationAndProject) {
  GitSandbox sandbox;
  // The section is named "ORIGIN" in upper case and has two url lines. The test expects it to be
  // found and the first url, in short ssh form, to be used.
  sandbox.MakeRepo("repo",
                   "[remote \"ORIGIN\"]\n\turl = git@host:acme/my.widgets.git\n\turl = https://x/a/b\n");
  auto parts = gitPathParts(sandbox.ClientOptions("repo"));
  ASSERT_TRUE(parts) << parts.error().Text();
  EXPECT_EQ(parts->organisation, "acme");
  EXPECT_EQ(parts->project, "my");
}

}  // namespace
}  // namespace quillmet::cmd
