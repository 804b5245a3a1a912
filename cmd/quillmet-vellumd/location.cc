/*
 * Works out the default database directory for a checkout. gitPathParts runs git to read the
 * config, takes origin's fetch URL, parses it with ParseUrl and cuts the organisation and the
 * project from its path. dbDirectory turns any failure along that way into a logged warning and
 * "unknown" names.
 */
#include "cmd/quillmet-vellumd/location.h"

#include <algorithm>
#include <cstdlib>

#include "cmd/quillmet-vellumd/git/url.h"
#include "cmd/quillmet-vellumd/platform/filepath.h"

namespace quillmet::cmd {
namespace {

constexpr const char* kUnknown = "unknown";

Result<PathParts> fetchUrlPathParts(std::string_view fetch_url) {
  auto url = git::ParseUrl(fetch_url);
  if (!url) return Wrap("Error parsing remote.origin.url", url.error());
  std::string_view path = url->path;
  // The decoded path must hold exactly two "/". For "/acme/my.widgets.git" the organisation is
  // "acme" and the project "my", cut at its first ".". A relative "repos/acme/w.git" also
  // qualifies, with its first piece dropped.
  if (std::ranges::count(path, '/') != 2) return Fail("Unable parse remote origin");
  size_t first = path.find('/');
  size_t second = path.find('/', first + 1);
  std::string_view organisation = path.substr(first + 1, second - first - 1);
  std::string_view name = path.substr(second + 1);
  return PathParts{std::string(organisation), std::string(name.substr(0, name.find('.')))};
}

}  // namespace

Result<PathParts> gitPathParts(const git::Options& git) {
  auto client = git::NewClient(git);
  if (!client) return Wrap("Error querying git", client.error());
  auto config = client->ReadConfig();
  if (!config) return Wrap("Error reading git config", config.error());
  std::optional<git::Remote> origin = git::FindRemote(*config, "origin");
  if (!origin) return Fail("no remote named \"origin\" found");
  return fetchUrlPathParts(origin->fetch_url);
}

std::string dbDirectory(platform::Logger& logger, std::string_view home, const git::Options& git) {
  auto parts = gitPathParts(git);
  if (!parts) {
    const std::string quoted = std::string("\"") + kUnknown + "\"";
    logger.Print("Unable to get git organziation and project, defaulting to " + quoted + ", " + quoted +
                 ": " + parts.error().Text());
    // Join skips empty parts, such as the project from "/acme/.hidden", and cleans ".." parts
    // away.
    parts = PathParts{kUnknown, kUnknown};
  }
  return platform::Join(home, ".cache", "quillmet", "python", "snapshots", parts->organisation,
                        parts->project, "process", "latest");
}

std::string dbDirectory(platform::Logger& logger) {
  const char* home = std::getenv("HOME");
  return dbDirectory(logger, home != nullptr ? home : "", git::Options{});
}

}  // namespace quillmet::cmd
