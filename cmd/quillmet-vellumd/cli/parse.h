// Reading a command line against a command tree.
//
// Flag syntax: a long flag takes its value after "=" or as the next argument;
// a short flag takes it after "=", attached ("-ofile") or as the next
// argument; bool flags take no value unless given after "=", so short bool
// flags may be grouped ("-hv"). A later value overrides an earlier one. "--"
// ends the flags; "-" and "" are positional arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/quillmet-vellumd/cli/command.h"
#include "daemon/lang/common/error.h"

namespace quillmet::cli {

struct Resolution {
  Command* command;
  std::vector<std::string> args;  // what is left for `command` to parse
  // A word that names no sub-command of `command`, which has no action to
  // take it as an argument.
  std::optional<std::string> unknown;
};

// Finds the command that `args` name below `root`. At each level the first
// word that is neither a flag nor a known flag's separate value must name a
// sub-command; it is taken out of the arguments. Flags may come before it
// and stay in the arguments for the command that is finally found.
Resolution Resolve(Command& root, std::span<const std::string> args);

// Whether `arg` is written as a flag: "-" and at least one more character.
bool IsFlag(std::string_view arg);

// Whether `arg`, a flag of `command`, leaves its value to the next argument.
// Unknown flags do not: they never swallow the word after them.
bool TakesSeparateValue(const Command& command, std::string_view arg);

// Stores the flags in `args` in the flags' storage, after resetting every flag
// of `command` to its default, and returns the positional arguments in order.
Result<std::vector<std::string>> ParseFlags(Command& command, std::span<const std::string> args);

}  // namespace quillmet::cli
