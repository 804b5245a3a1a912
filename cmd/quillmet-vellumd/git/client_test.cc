/*
 * Tests the git client at two levels. ParseConfig and FindRemote are checked on literal data.
 * NewClient and ReadConfig are checked against real git runs inside a GitSandbox that supplies
 * directories, environment and repositories.
 */
#include "cmd/quillmet-vellumd/git/client.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cmd/quillmet-vellumd/git/test_support.h"
#include "cmd/quillmet-vellumd/platform/filepath.h"

namespace quillmet::git {
namespace {

using testing::GitSandbox;

TEST(ParseConfigTest, SplitsEntriesIntoKeysAndValues) {
  using namespace std::string_view_literals;
  // The sv literal keeps the embedded NULs. "flag.only", with no line feed, and "empty.value",
  // with one, both end up with an empty value.
  auto config = ParseConfig("core.bare\nfalse\0flag.only\0multi.line\na\nb\0empty.value\n\0"sv);
  ASSERT_TRUE(config) << config.error().Text();
  ASSERT_EQ(config->entries.size(), 4u);
  const std::pair<std::string_view, std::string_view> want[] = {
      {"core.bare", "false"}, {"flag.only", ""}, {"multi.line", "a\nb"}, {"empty.value", ""}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(config->entries[i].key, want[i].first);
    EXPECT_EQ(config->entries[i].value, want[i].second);
  }
}

TEST(ParseConfigTest, ListingMustEndWithNul) {
  using namespace std::string_view_literals;
  // A listing that stops inside an entry lacks the final NUL and is rejected as a whole.
  auto truncated = ParseConfig("core.bare\nfalse\0core.x\ny"sv);
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error().Text(), "git config listing does not end with a NUL byte");

  // Empty output is rejected too, so git printing nothing is an error rather than an empty
  // configuration.
  auto empty = ParseConfig("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Text(), "git config listing does not end with a NUL byte");
}

struct RemoteCase {
  const char* label;
  std::vector<ConfigEntry> entries;
  std::optional<std::string> want_name;
  std::string want_url;
};

TEST(FindRemoteTest, MatchesNamesWithoutRegardToCase) {
  // Every case looks up "origin"; each label names the rule that case checks.
  const RemoteCase cases[] = {
      {"no remotes", {{"core.bare", "false"}, {"remote.upstream.url", "u"}}, std::nullopt, ""},
      {"plain", {{"remote.origin.fetch", "f"}, {"remote.origin.url", "a"}}, "origin", "a"},
      {"no url", {{"remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"}}, "origin", ""},
      {"first url wins", {{"remote.origin.url", "a"}, {"remote.origin.url", "b"}}, "origin", "a"},
      {"upper-case name", {{"remote.ORIGIN.url", "a"}}, "ORIGIN", "a"},
      {"upper-case key", {{"REMOTE.Origin.URL", "a"}}, "Origin", "a"},
      {"pushurl is no url", {{"remote.origin.pushurl", "p"}, {"remote.origin.url", "a"}}, "origin", "a"},
      {"key-only url", {{"remote.origin.url", ""}}, "origin", ""},
      {"not a remote section", {{"remotes.origin.url", "a"}, {"remote.origin", "x"}}, std::nullopt, ""},
      {"dotted name is another remote", {{"remote.origin.x.url", "a"}}, std::nullopt, ""},
  };
  for (const RemoteCase& c : cases) {
    std::optional<Remote> remote = FindRemote(Config{c.entries}, "origin");
    ASSERT_EQ(remote.has_value(), c.want_name.has_value()) << c.label;
    if (!remote) continue;
    EXPECT_EQ(remote->name, *c.want_name) << c.label;
    EXPECT_EQ(remote->fetch_url, c.want_url) << c.label;
  }
  // The dotted-name entry belongs to the remote "origin.x", since a name ends at the key's last
  // dot.
  EXPECT_EQ(FindRemote(Config{{{"remote.origin.x.url", "a"}}}, "origin.x")->fetch_url, "a");
}

TEST(ClientTest, SetUpNeedsGitOnPath) {
  // The environment holds only a PATH that points nowhere, so the lookup fails before anything
  // runs.
  auto client = NewClient(Options{"", std::vector<std::string>{"PATH=/nonexistent"}});
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().Text(), "executable file \"git\" not found in PATH");
}

TEST(ClientTest, SetUpMakesPathsAbsolute) {
  GitSandbox sandbox;
  // Working from the sandbox root makes "repo/." relative. The client is expected to come out at
  // the current directory joined with "repo".
  platform::testing::ScopedChdir cd(sandbox.Path(""));
  auto client = NewClient(Options{"repo/.", sandbox.environment()});
  ASSERT_TRUE(client) << client.error().Text();
  EXPECT_TRUE(client->GitPath().starts_with('/')) << client->GitPath();
  EXPECT_EQ(client->Directory(), platform::Join(std::filesystem::current_path().string(), "repo"));
}

// Returns a remote named "(none)" when there is no origin, so tests can tell absence apart from an
// empty name.
Remote ReadOrigin(const GitSandbox& sandbox, std::string_view dir) {
  auto client = NewClient(sandbox.ClientOptions(dir));
  EXPECT_TRUE(client) << client.error().Text();
  auto config = client->ReadConfig();
  EXPECT_TRUE(config) << config.error().Text();
  return FindRemote(*config, "origin").value_or(Remote{"(none)", ""});
}

TEST(ClientTest, ReadsTheRepositoryConfiguration) {
  GitSandbox sandbox;
  sandbox.MakeRepo("plain", "");
  // The remote is spelled "ORIGIN" and has two urls. The lookup of "origin" still finds it and
  // keeps the first url.
  sandbox.MakeRepo("two-urls",
                   "[remote \"ORIGIN\"]\n\turl = git@host:acme/first.git\n\turl = https://second\n");
  sandbox.MakeRepo("no-url", "[remote \"origin\"]\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n");
  // The config file holds the quoted value "/a b/c\\d"; git unquotes it, turning the doubled
  // backslash into one.
  sandbox.MakeRepo("escaped", "[remote \"origin\"]\n\turl = \"/a b/c\\\\d\"\n");

  EXPECT_EQ(ReadOrigin(sandbox, "plain").name, "(none)");
  Remote two_urls = ReadOrigin(sandbox, "two-urls");
  EXPECT_EQ(two_urls.name, "ORIGIN");
  EXPECT_EQ(two_urls.fetch_url, "git@host:acme/first.git");
  Remote no_url = ReadOrigin(sandbox, "no-url");
  EXPECT_EQ(no_url.name, "origin");
  EXPECT_EQ(no_url.fetch_url, "");
  EXPECT_EQ(ReadOrigin(sandbox, "escaped").fetch_url, "/a b/c\\d");
}

// Outside any repository git still lists the global configuration; with
// none at all it prints nothing, which is not a listing.
TEST(ClientTest, OutsideARepositoryReadsGlobalConfiguration) {
  GitSandbox sandbox;
  sandbox.WriteFile("elsewhere/.keep", "");
  auto client = NewClient(sandbox.ClientOptions("elsewhere"));
  ASSERT_TRUE(client) << client.error().Text();
  auto nothing = client->ReadConfig();
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().Text(), "git config listing does not end with a NUL byte");

  // Once a global file exists in the sandbox's home, the same directory lists its remote.
  sandbox.WriteFile("home/.gitconfig", "[remote \"origin\"]\n\turl = https://host/global/widgets\n");
  EXPECT_EQ(ReadOrigin(sandbox, "elsewhere").fetch_url, "https://host/global/widgets");
}

TEST(ClientTest, FailedRunCarriesGitsMessage) {
  GitSandbox sandbox;
  // An unterminated section header makes git fail. The error joins the run's context, the exit
  // status and git's message, whose trailing line feed has been trimmed.
  sandbox.MakeRepo("broken", "[unterminated\n");
  auto client = NewClient(sandbox.ClientOptions("broken"));
  ASSERT_TRUE(client) << client.error().Text();
  auto config = client->ReadConfig();
  ASSERT_FALSE(config);
  const std::string& text = config.error().Text();
  EXPECT_TRUE(text.starts_with("run git config -z --list: exit status 128: fatal: bad config line ")) << text;
  EXPECT_TRUE(text.ends_with(" in file .git/config")) << text;
}

TEST(ClientTest, RunInAMissingDirectoryFails) {
  GitSandbox sandbox;
  // NewClient does not check that the directory exists; the failure only shows when the run cannot
  // start.
  auto client = NewClient(sandbox.ClientOptions("missing"));
  ASSERT_TRUE(client) << client.error().Text();
  auto config = client->ReadConfig();
  ASSERT_FALSE(config);
  EXPECT_TRUE(config.error().Text().starts_with("run git config -z --list: start ")) << config.error().Text();
}

}  // namespace
}  // namespace quillmet::git
