// Running another program and collecting what it prints.
//
// Programs are started directly from an argument vector, never through a
// shell, so no argument can change what runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "daemon/lang/common/error.h"

namespace quillmet::platform {

struct Command {
  std::string program;                   // path of the executable, not searched for
  std::vector<std::string> args;         // the whole argument vector, args[0] included
  std::string directory;                 // where the program runs; empty: our own directory
  std::vector<std::string> environment;  // the program's whole environment, "NAME=VALUE" each
};

// A program that ran to its end.
struct Completion {
  std::string out;  // everything it wrote to standard output
  std::string err;  // everything it wrote to standard error
  // The raw status that waitpid stored, not the exit code: read it through
  // the W* macros of <sys/wait.h>, or Succeeded and StatusText.
  int wait_status = 0;

  bool Succeeded() const;
  // "exit status N" or "signal N".
  std::string StatusText() const;
};

// Starts `command` with standard input from /dev/null, reads both of its
// output streams to the end and waits for it. Only failures to start, read or
// wait are errors; a program that fails is a Completion that did not succeed.
Result<Completion> Run(const Command& command);

// The absolute path of the current directory.
Result<std::string> CurrentDirectory();

// A copy of this process's environment, "NAME=VALUE" each.
std::vector<std::string> CurrentEnvironment();

// The value of `name` in `environment`; empty when it is not set.
std::string_view LookupEnv(const std::vector<std::string>& environment, std::string_view name);

// The path of the first executable regular file called `name` in the
// absolute directories among the ":"-separated `search_path`. Empty and
// relative entries are skipped, and an empty `search_path` holds none: they
// would pick the program out of the current directory, whose files the user
// did not necessarily write.
Result<std::string> FindExecutable(std::string_view name, std::string_view search_path);

}  // namespace quillmet::platform
