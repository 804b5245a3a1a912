// Help and usage texts.
//
// The usage text has these sections, each present only when it has content,
// separated by empty lines and ended by a line feed:
//
//   Usage:
//     <use line, for a command with an action>
//     <path> [command]                  (for a command with listed sub-commands)
//
//   Available Commands:
//     <name padded to the common width> <short text>
//
//   Flags:
//     -h, --help            help for ...
//         --long string     ...
//
//   Use "<path> [command] --help" for more information about a command.
//
// The help text is the usage text, preceded by the long description (else the
// short one) and an empty line when the command has one.
#pragma once

#include <string>

#include "cmd/quillmet-vellumd/cli/command.h"

namespace quillmet::cli {

std::string UsageText(const Command& command);
std::string HelpText(const Command& command);

}  // namespace quillmet::cli
