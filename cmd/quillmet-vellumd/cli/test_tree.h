// The program's command tree, with an action that records what it was given,
// for the tests of the command-line layer.
#pragma once

#include <string>
#include <vector>

#include "cmd/quillmet-vellumd/cli/command.h"
#include "cmd/quillmet-vellumd/cli/execute.h"
#include "cmd/quillmet-vellumd/command_line.h"

namespace quillmet::cli::testing {

struct InitdbRun {
  std::string output;                  // storage of --output
  std::vector<std::string> args;       // the positional arguments of the last run
  bool ran = false;
  int status = kExitSuccess;           // what the action returns
};

inline void BuildTestTree(Command& root, InitdbRun& run) {
  cmd::AddInitdbCommand(root, &run.output, [&run](const Context& context) {
    run.args.assign(context.args.begin(), context.args.end());
    run.ran = true;
    return run.status;
  });
}

}  // namespace quillmet::cli::testing
