// Running a command tree on a command line.
//
// Execute first adds the commands that every tree gets (once per tree):
//   help [command]        prints the help of the command named by the words;
//   completion <shell>    prints a completion script for bash, zsh, fish or
//                         powershell (completion.h);
//   a hidden command that the completion scripts call back into.
//
// It then finds the command the arguments name (parse.h) and, in this order:
//   - a first word that names no sub-command of a command without an action:
//     "Error: unknown command ..." with suggestions, then "Run '<path> --help'
//     for usage.", on `err`, status 2 (no usage text);
//   - a flag error: "Error: <message>", the command's usage text and an empty
//     line, on `err`, status 2; with -h/--help anywhere on the line too;
//   - -h/--help, or a command without an action (the root with no arguments,
//     "completion" without a shell): the command's help text on `out`,
//     status 0; the argument count is not checked;
//   - a wrong number of arguments: reported like a flag error, status 2;
//   - otherwise the command's action, whose result is the status.
//
// "help" with words that name no command writes "Unknown help topic [`a`]"
// and the root's usage text to `err`, status 0. "help -h" is the help of the
// help command itself.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cmd/quillmet-vellumd/cli/command.h"
#include "cmd/quillmet-vellumd/cli/exit_status.h"

namespace quillmet::cli {

// `args` are the process arguments without the program name. Returns the
// process exit status.
int Execute(Command& root, std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace quillmet::cli
