// A sandbox for tests that run git: a temporary home directory and an
// environment in which git reads no system configuration and, as global
// configuration, only the file that the test writes. Repositories made in the
// sandbox are real ones, made by `git init`.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/quillmet-vellumd/git/client.h"
#include "cmd/quillmet-vellumd/platform/process.h"
#include "cmd/quillmet-vellumd/platform/test_support.h"

namespace quillmet::git::testing {

class GitSandbox {
 public:
  GitSandbox() {
    for (std::string& entry : platform::CurrentEnvironment()) {
      // The caller's own git settings (GIT_DIR and the like) must not leak in.
      if (!entry.starts_with("GIT_") && !entry.starts_with("HOME=")) environment_.push_back(std::move(entry));
    }
    root_.WriteFile("home/.gitconfig", "");
    environment_.push_back("HOME=" + root_.path() + "/home");
    environment_.push_back("GIT_CONFIG_NOSYSTEM=1");
    environment_.push_back("GIT_CONFIG_GLOBAL=" + root_.path() + "/home/.gitconfig");
    // Keeps git from finding a repository above the sandbox.
    environment_.push_back("GIT_CEILING_DIRECTORIES=" + root_.path());
  }

  const std::vector<std::string>& environment() const { return environment_; }
  std::string Path(std::string_view relative) const { return root_.path() + "/" + std::string(relative); }
  void WriteFile(std::string_view relative, std::string_view content) const {
    root_.WriteFile(relative, content);
  }

  // A new repository at `relative` whose .git/config ends with `config`.
  std::string MakeRepo(std::string_view relative, std::string_view config) const {
    std::string dir = Path(relative);
    auto git = platform::FindExecutable("git", platform::LookupEnv(environment_, "PATH"));
    if (!git) throw std::runtime_error(git.error().Text());
    platform::Command init;
    init.program = *git;
    init.args = {"git", "init", "-q", dir};
    init.environment = environment_;
    auto done = platform::Run(init);
    if (!done || !done->Succeeded()) throw std::runtime_error("git init failed");
    std::ofstream(dir + "/.git/config", std::ios::app) << config;
    return dir;
  }

  Options ClientOptions(std::string_view relative) const { return Options{Path(relative), environment_}; }

 private:
  platform::testing::TempDir root_;
  std::vector<std::string> environment_;
};

}  // namespace quillmet::git::testing
