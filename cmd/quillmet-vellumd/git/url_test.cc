/*
 * Table tests for ParseUrl. ReadsEachForm checks all seven fields of the result for URLs with a
 * scheme, the short ssh form and local paths. RejectsMalformedText checks the exact error text,
 * context included, for each kind of rejection.
 */
#include "cmd/quillmet-vellumd/git/url.h"

#include <gtest/gtest.h>

namespace quillmet::git {
namespace {

// `want` lists values in Url's field order: scheme, user, host, port, path, raw_query, fragment.
struct UrlCase {
  std::string_view text;
  Url want;
};

TEST(ParseUrlTest, ReadsEachForm) {
  // The upper-case scheme comes out lower-cased while "Host" keeps its case. "host:" gives an
  // empty port, and "%40" and "%2F" decode into the user and the path as a plain "@" and "/".
  const UrlCase cases[] = {
      {"https://github.com/acme/widgets.git", {"https", "", "github.com", "", "/acme/widgets.git", "", ""}},
      {"HTTPS://user:pw@Host:8443/acme/widgets.git?x=1&y#top",
       {"https", "user:pw", "Host", "8443", "/acme/widgets.git", "x=1&y", "top"}},
      {"ssh://git@host:22/acme/widgets.git", {"ssh", "git", "host", "22", "/acme/widgets.git", "", ""}},
      {"git://host/acme/widgets", {"git", "", "host", "", "/acme/widgets", "", ""}},
      {"https://host:/a", {"https", "", "host", "", "/a", "", ""}},
      {"https://[::1]:8080/a/b", {"https", "", "[::1]", "8080", "/a/b", "", ""}},
      {"https://[::1]/a", {"https", "", "[::1]", "", "/a", "", ""}},
      {"https://host", {"https", "", "host", "", "", "", ""}},
      {"https://host/acme/widgets%20app.git", {"https", "", "host", "", "/acme/widgets app.git", "", ""}},
      {"https://us%40er@host/a%2Fb", {"https", "us@er", "host", "", "/a/b", "", ""}},
      {"file:///srv/repos/widgets.git", {"file", "", "", "", "/srv/repos/widgets.git", "", ""}},
      // The short ssh form, with and without a "/" after the colon.
      {"git@github.com:acme/widgets.git", {"ssh", "git", "github.com", "", "/acme/widgets.git", "", ""}},
      {"git@github.com:/acme/widgets.git", {"ssh", "git", "github.com", "", "/acme/widgets.git", "", ""}},
      {"host:widgets.git", {"ssh", "", "host", "", "/widgets.git", "", ""}},
      {"host:", {"ssh", "", "host", "", "/", "", ""}},
      {"host:a/b:c", {"ssh", "", "host", "", "/a/b:c", "", ""}},
      // A colon followed by a colon is no short form: "host" is the scheme.
      {"host::path", {"host", "", "", "", ":path", "", ""}},
      // Local paths.
      {"/srv/repos/widgets.git", {"", "", "", "", "/srv/repos/widgets.git", "", ""}},
      {"repos/acme/widgets.git", {"", "", "", "", "repos/acme/widgets.git", "", ""}},
      {"../up/a:b", {"", "", "", "", "../up/a:b", "", ""}},
      {"/local/path?q#f", {"", "", "", "", "/local/path", "q", "f"}},
      {"/a/../b", {"", "", "", "", "/a/../b", "", ""}},
  };
  for (const UrlCase& c : cases) {
    auto got = ParseUrl(c.text);
    // ASSERT ends the test at the first case that does not parse, since the field checks below
    // would read a value that is not there.
    ASSERT_TRUE(got) << c.text << ": " << got.error().Text();
    EXPECT_EQ(got->scheme, c.want.scheme) << c.text;
    EXPECT_EQ(got->user, c.want.user) << c.text;
    EXPECT_EQ(got->host, c.want.host) << c.text;
    EXPECT_EQ(got->port, c.want.port) << c.text;
    EXPECT_EQ(got->path, c.want.path) << c.text;
    EXPECT_EQ(got->raw_query, c.want.raw_query) << c.text;
    EXPECT_EQ(got->fragment, c.want.fragment) << c.text;
  }
}

TEST(ParseUrlTest, RejectsMalformedText) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "parse git url: empty string"},
      {"https://host:x/a", "parse git url: invalid port \":x\" after host"},
      {"https://host:80x/a", "parse git url: invalid port \":80x\" after host"},
      {"https://[::1]x/a", "parse git url: invalid port \"x\" after host"},
      {"https://[::1/a", "parse git url: missing \"]\" in host"},
      {"https://host/a\tb", "parse git url: invalid control character in url"},
      {"git@host:acme/w\x7f", "parse git url: invalid control character in url"},
      {"https://host/a%zz", "parse git url: invalid url escape \"%zz\""},
      {"https://host/a%2", "parse git url: invalid url escape \"%2\""},
      {"https://host/a#%", "parse git url: invalid url escape \"%\""},
      {"://host/a", "parse git url: missing protocol scheme"},
      {"1x://host/a", "parse git url: first path segment in url cannot contain colon"},
  };
  for (const auto& [text, want] : cases) {
    auto got = ParseUrl(text);
    // ASSERT_FALSE guards the call to error(), which is valid only on a failed result.
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().Text(), want) << text;
  }
}

}  // namespace
}  // namespace quillmet::git
