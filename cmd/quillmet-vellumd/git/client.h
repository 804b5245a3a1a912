// Reading a repository's git configuration by running the git program.
//
// The client runs `git config -z --list` in its directory and reads the
// remotes out of the listing. Remote names and keys are compared without
// regard to ASCII letter case, as git itself compares them; values are taken
// verbatim, without the URL rewriting that git applies when it fetches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/lang/common/error.h"

namespace quillmet::git {

// How the client is set up. The defaults are what the program uses.
struct Options {
  std::string directory;                                // empty: the current directory
  std::optional<std::vector<std::string>> environment;  // absent: a copy of this process's
};

// One entry of the listing: a key and its value. A key given without "=" in
// the configuration has an empty value.
struct ConfigEntry {
  std::string key;
  std::string value;
};

// The whole listing, in git's order.
struct Config {
  std::vector<ConfigEntry> entries;
};

struct Remote {
  std::string name;       // as first spelled in the listing
  std::string fetch_url;  // the first url entry; empty when there is none
};

class Client {
 public:
  // Runs `git config -z --list`. Errors name the run's failure, with git's
  // own message when it printed one.
  Result<Config> ReadConfig() const;

  const std::string& GitPath() const { return git_path_; }
  const std::string& Directory() const { return directory_; }

 private:
  friend Result<Client> NewClient(Options options);
  Client(std::string git_path, std::string directory, std::vector<std::string> environment);

  std::string git_path_;
  std::string directory_;
  std::vector<std::string> environment_;
};

// Finds git on the environment's PATH and makes it and the directory absolute.
Result<Client> NewClient(Options options = {});

// Reads a NUL-separated listing, each entry "key" or "key\nvalue". The listing
// must end with a NUL byte.
Result<Config> ParseConfig(std::string_view listing);

// The remote called `name`: every entry whose key is remote.NAME.VARIABLE,
// NAME being the text between "remote." and the key's last ".".
std::optional<Remote> FindRemote(const Config& config, std::string_view name);

}  // namespace quillmet::git
