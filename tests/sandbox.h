// Running the built program the way a user would: as a separate process, in a
// scratch directory of its own, with an environment that the test controls.
//
// A Sandbox is a temporary directory holding "home" (the program's HOME) and
// "work" (its current directory). The environment carries PATH from the test
// process, HOME, and settings that keep git away from any system or user
// configuration; the sanitizer settings of the test run are passed on so that
// the program is checked as strictly as the tests themselves.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/quillmet-vellumd/platform/process.h"
#include "cmd/quillmet-vellumd/platform/test_support.h"

// The build passes the path of the program under test.
#ifndef QUILLMET_BINARY
#error "QUILLMET_BINARY must name the program under test"
#endif

namespace quillmet::e2e {

// What a run of the program left on its streams, and how it ended.
struct Outcome {
  std::string out;
  std::string err;  // with every log line's time prefix masked (MaskLog)
  int status = -1;  // the exit status; -1 when a signal ended the program
};

// Log lines start with the local time, which no test can know: each
// "YYYY/MM/DD HH:MM:SS " at the start of a line becomes "TIME ", and the
// seconds of the timing line become "N.NNN". A line that lacks the exact
// shapes keeps its text and so fails the comparison.
inline std::string MaskLog(const std::string& err) {
  const auto flags = std::regex::ECMAScript | std::regex::multiline;
  const std::regex time(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )", flags);
  const std::regex seconds(R"(^TIME Took \d+\.\d{3}s )", flags);
  return std::regex_replace(std::regex_replace(err, time, "TIME "), seconds, "TIME Took N.NNNs ");
}

class Sandbox {
 public:
  Sandbox() {
    std::filesystem::create_directory(home());
    std::filesystem::create_directory(work());
    const std::vector<std::string> inherited = platform::CurrentEnvironment();
    for (std::string_view name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      std::string_view value = platform::LookupEnv(inherited, name);
      if (!value.empty()) environment_.push_back(std::string(name) + "=" + std::string(value));
    }
    environment_.push_back("GIT_CONFIG_NOSYSTEM=1");
    environment_.push_back("GIT_CONFIG_GLOBAL=/dev/null");
    SetEnv("HOME", home());
  }

  std::string home() const { return root_.path() + "/home"; }
  std::string work() const { return root_.path() + "/work"; }
  // `relative` below the work directory.
  std::string Work(std::string_view relative) const { return work() + "/" + std::string(relative); }

  // Writes a file below the work directory, making its directories.
  void WriteFile(std::string_view relative, std::string_view content) const {
    root_.WriteFile("work/" + std::string(relative), content);
  }

  // Sets a variable of the program's environment, replacing its old value.
  void SetEnv(std::string_view name, std::string_view value) {
    const std::string prefix = std::string(name) + "=";
    std::erase_if(environment_, [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
    environment_.push_back(prefix + std::string(value));
  }

  // Runs the program with `args` (the program name left out) in the work
  // directory.
  Outcome Run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"quillmet-vellumd"};
    argv.insert(argv.end(), args.begin(), args.end());
    Result<platform::Completion> done = platform::Run({QUILLMET_BINARY, argv, work(), environment_});
    if (!done) {
      ADD_FAILURE() << "cannot run " << QUILLMET_BINARY << ": " << done.error().Text();
      return {};
    }
    const int status = WIFEXITED(done->wait_status) ? WEXITSTATUS(done->wait_status) : -1;
    return Outcome{done->out, MaskLog(done->err), status};
  }

  // Runs git with `args` in the work directory, in the program's environment.
  void Git(const std::vector<std::string>& args) const {
    Result<std::string> git = platform::FindExecutable("git", platform::LookupEnv(environment_, "PATH"));
    ASSERT_TRUE(git) << git.error().Text();
    std::vector<std::string> argv = {"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    Result<platform::Completion> done = platform::Run({*git, argv, work(), environment_});
    ASSERT_TRUE(done) << done.error().Text();
    ASSERT_TRUE(done->Succeeded()) << "git " << args.front() << ": " << done->err;
  }

 private:
  platform::testing::TempDir root_;
  std::vector<std::string> environment_;
};

// The names in `dir`, sorted; hidden ones included.
inline std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

}  // namespace quillmet::e2e
