/*
 * Sets up a client that runs git, reads git's configuration listing and picks a remote out of it.
 * NewClient fixes the git path, the absolute directory and the environment once. ReadConfig runs
 * git with those and hands the output to ParseConfig, and FindRemote then scans the parsed
 * entries. The last two work on plain data and need no client.
 */
#include "cmd/quillmet-vellumd/git/client.h"

#include <algorithm>
#include <utility>

#include "cmd/quillmet-vellumd/platform/filepath.h"
#include "cmd/quillmet-vellumd/platform/process.h"
#include "cmd/quillmet-vellumd/platform/split.h"

namespace quillmet::git {
namespace {

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  // std::ranges::equal also compares the lengths. Only A-Z are folded; other bytes must match
  // exactly.
  return std::ranges::equal(a, b, [&](unsigned char x, unsigned char y) { return lower(x) == lower(y); });
}

// The NAME and VARIABLE of a key remote.NAME.VARIABLE, or nothing for any
// other key.
std::optional<std::pair<std::string_view, std::string_view>> SplitRemoteKey(std::string_view key) {
  constexpr std::string_view kPrefix = "remote.";
  if (key.size() < kPrefix.size() || !EqualFoldAscii(key.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  size_t last_dot = key.rfind('.');
  // The prefix's own dot means a last dot always exists. A last dot inside the prefix, as in
  // "remote.origin", means there is no variable. Example: "remote.origin.x.url" gives NAME
  // "origin.x" and VARIABLE "url".
  if (last_dot < kPrefix.size()) return std::nullopt;
  return std::pair{key.substr(kPrefix.size(), last_dot - kPrefix.size()), key.substr(last_dot + 1)};
}

// Removes git's final line ends so its message fits on one error line.
std::string TrimTrailingNewlines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

Client::Client(std::string git_path, std::string directory, std::vector<std::string> environment)
    : git_path_(std::move(git_path)),
      directory_(std::move(directory)),
      environment_(std::move(environment)) {}

Result<Client> NewClient(Options options) {
  std::vector<std::string> environment =
      options.environment ? std::move(*options.environment) : platform::CurrentEnvironment();
  // PATH comes from the client's environment rather than this process's own, so a test can hide
  // git.
  auto git = platform::FindExecutable("git", platform::LookupEnv(environment, "PATH"));
  if (!git) return std::unexpected(git.error());
  if (options.directory.starts_with('/')) {
    // An absolute directory is used as given; a relative one, empty included, is joined to the
    // current directory.
    return Client(std::move(*git), std::move(options.directory), std::move(environment));
  }
  auto cwd = platform::CurrentDirectory();
  if (!cwd) return std::unexpected(cwd.error());
  return Client(std::move(*git), platform::Join(*cwd, options.directory), std::move(environment));
}

Result<Config> Client::ReadConfig() const {
  constexpr std::string_view kContext = "run git config -z --list";
  platform::Command command;
  command.program = git_path_;
  // "git" is the first word of the argument vector; the program actually run is git_path_.
  command.args = {"git", "config", "-z", "--list"};
  command.directory = directory_;
  command.environment = environment_;
  auto done = platform::Run(command);
  if (!done) return Wrap(kContext, done.error());
  if (!done->Succeeded()) {
    std::string reason = done->StatusText();
    // Example: exit status 128 plus git's trimmed message gives "exit status 128: fatal: ...",
    // which is then wrapped after the run's context.
    if (std::string message = TrimTrailingNewlines(done->err); !message.empty()) reason += ": " + message;
    return Wrap(kContext, Error(std::move(reason)));
  }
  return ParseConfig(done->out);
}

Result<Config> ParseConfig(std::string_view listing) {
  Config config;
  // Every listing ends with a NUL byte, an empty one too: git printing
  // nothing at all is not taken as a configuration without entries.
  if (listing.empty() || listing.back() != '\0') {
    return Fail("git config listing does not end with a NUL byte");
  }
  // The final NUL is a terminator, not a separator, so it is dropped before splitting.
  listing.remove_suffix(1);
  for (std::string_view entry : platform::Split(listing, '\0')) {
    size_t newline = std::min(entry.find('\n'), entry.size());
    config.entries.push_back(ConfigEntry{std::string(entry.substr(0, newline)),
                                         std::string(entry.substr(std::min(newline + 1, entry.size())))});
  }
  return config;
}

std::optional<Remote> FindRemote(const Config& config, std::string_view name) {
  std::optional<Remote> remote;
  bool has_url = false;
  for (const ConfigEntry& entry : config.entries) {
    auto parts = SplitRemoteKey(entry.key);
    if (!parts || !EqualFoldAscii(parts->first, name)) continue;
    // The remote exists from its first entry, even one without a url, and keeps that entry's
    // spelling of the name.
    if (!remote) remote = Remote{std::string(parts->first), ""};
    // Only the first url entry counts; "pushurl" and other variables do not.
    if (!has_url && EqualFoldAscii(parts->second, "url")) {
      remote->fetch_url = entry.value;
      has_url = true;
    }
  }
  return remote;
}

}  // namespace quillmet::git
