// The program's command line: what `initdb` accepts.
//
// Kept apart from the work the command does, so that the command-line layer's
// tests and the completion scripts under test run on the very tree that the
// program builds.
#pragma once

#include <string>
#include <utility>

#include "cmd/quillmet-vellumd/cli/command.h"

namespace quillmet::cmd {

// Adds `initdb [options] TREEISH` to `root`: exactly one positional argument,
// and -o/--output, whose value is stored in `*output`. `action` does the work.
inline void AddInitdbCommand(cli::Command& root, std::string* output, cli::Action action) {
  root.AddCommand("initdb [options] TREEISH")
      .SetFlagFreeUsage()
      .SetExactArgs(1)
      .AddStringFlag("output", 'o', "output database file", output)
      .SetAction(std::move(action));
}

}  // namespace quillmet::cmd
