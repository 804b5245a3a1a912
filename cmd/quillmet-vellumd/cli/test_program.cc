// The program's command line without its work: completion scripts under test
// call back into it.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/quillmet-vellumd/cli/execute.h"
#include "cmd/quillmet-vellumd/cli/test_tree.h"

int main(int argc, char** argv) {
  quillmet::cli::Command root("quillmet-vellumd");
  quillmet::cli::testing::InitdbRun run;
  quillmet::cli::testing::BuildTestTree(root, run);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return quillmet::cli::Execute(root, args, std::cout, std::cerr);
}
