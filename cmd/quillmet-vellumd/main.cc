// quillmet-vellumd: structural snapshots of Python code bases.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/quillmet-vellumd/cli/execute.h"
#include "cmd/quillmet-vellumd/command_line.h"
#include "cmd/quillmet-vellumd/initdb.h"
#include "cmd/quillmet-vellumd/platform/logger.h"

int main(int argc, char** argv) {
  using namespace quillmet;

  platform::Logger log(std::cerr);
  std::string output;

  cli::Command root("quillmet-vellumd");
  // The action captures `output` and `log` by reference. It passes the first positional argument
  // as the treeish and `output` as the database path, where empty means the default location.
  cmd::AddInitdbCommand(root, &output, [&](const cli::Context& context) {
    return cmd::runInitDB(context.args[0], output, log);
  });

  std::vector<std::string> args(argv + 1, argv + argc);
  return cli::Execute(root, args, std::cout, std::cerr);
}
