// Shell completion.
//
// "completion <shell>" prints a script for bash, zsh, fish or powershell that
// completes the program's command lines. The scripts leave the work to the
// program itself, through a hidden command:
//
//   PROGRAM __candidates [--no-descriptions] -- WORD... CURRENT
//
// The words are those after the program name up to the cursor; CURRENT is the
// word under the cursor, empty after a blank. It prints one line per
// candidate that begins with CURRENT, "value" or "value<TAB>description", and
// then a last line: ":files" when the shell should complete file names
// instead (a value of a string flag, or an argument a command still
// expects), else ":nofiles". Candidates are the sub-commands of a command,
// its flags when CURRENT begins with "-", and what the command's
// ArgCompleter offers; hidden commands are never offered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmd/quillmet-vellumd/cli/command.h"

namespace quillmet::cli {

inline constexpr std::string_view kCandidatesCommand = "__candidates";

enum class Shell { kBash, kZsh, kFish, kPowerShell };

// Adds "completion" and the hidden candidates command to `root`, unless it
// has them already.
void AddCompletionCommands(Command& root);

// The sub-commands of `command` that are not hidden, with their short texts,
// in the order of their names.
std::vector<Candidate> SubcommandCandidates(const Command& command);

// The script that completes the command lines of `program`. Without
// descriptions it asks for candidates with --no-descriptions.
std::string CompletionScript(Shell shell, std::string_view program, bool descriptions);

}  // namespace quillmet::cli
