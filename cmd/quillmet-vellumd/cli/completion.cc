/*
 * Answers the hidden candidates command and registers the "completion" sub-commands. Complete
 * resolves the typed words to a command, Scan sorts that command's remaining arguments into
 * positionals and flags, and then flag spellings, ArgCompleter values, sub-command names or only a
 * file directive are chosen. Print writes the result in the line format the scripts read.
 * AddCompletionCommands adds one sub-command per entry of kShells, and each action prints
 * CompletionScript for the root's name. The --no-descriptions values live in shared_ptrs captured
 * by the actions, because a flag holds only a raw pointer to its storage.
 */
#include "cmd/quillmet-vellumd/cli/completion.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd/quillmet-vellumd/cli/execute.h"
#include "cmd/quillmet-vellumd/cli/parse.h"

namespace quillmet::cli {

namespace {

constexpr std::string_view kCompletionName = "completion";
constexpr std::string_view kNoDescriptionsFlag = "no-descriptions";
constexpr std::string_view kNoDescriptionsHelp = "disable completion descriptions";

struct ShellCommand {
  Shell shell;
  std::string_view name;
  std::string_view load;  // how to load the script; "PROGRAM" stands for the program
};

// The order here is the order in which sub-commands are added. Listings sort them by name
// regardless.
constexpr std::array<ShellCommand, 4> kShells = {{
    {Shell::kBash, "bash",
     "To load completions into the current shell (bash 4.3 or newer):\n\n"
     "\tsource <(PROGRAM completion bash)\n\n"
     "To load them into every new shell, put that line into ~/.bashrc."},
    {Shell::kZsh, "zsh",
     "To load completions into the current shell (after compinit):\n\n"
     "\tsource <(PROGRAM completion zsh)\n\n"
     "To load them into every new shell, save the output as \"_PROGRAM\"\n"
     "in a directory of $fpath."},
    {Shell::kFish, "fish",
     "To load completions into the current shell:\n\n"
     "\tPROGRAM completion fish | source\n\n"
     "To load them into every new shell, save the output as\n"
     "~/.config/fish/completions/PROGRAM.fish."},
    {Shell::kPowerShell, "powershell",
     "To load completions into the current session:\n\n"
     "\tPROGRAM completion powershell | Out-String | Invoke-Expression\n\n"
     "To load them into every new session, add that line to your profile ($PROFILE)."},
}};

// What the shell should offer for the word under the cursor.
struct Completion {
  std::vector<Candidate> candidates;
  bool files = false;  // complete file names instead
};

// The arguments of a command typed before the word under the cursor.
struct Typed {
  std::vector<std::string> positional;
  bool value_pending = false;  // the last one is a flag waiting for its value
  bool flags_ended = false;    // "--" came
};

// After "--" every argument counts as positional. A flag for which TakesSeparateValue holds
// swallows the next argument, and other flags are dropped. For example, ["--out", "x", "y"], with
// --out taking a value, gives positional ["y"], while ["--out"] alone sets value_pending.
Typed Scan(const Command& command, std::span<const std::string> args) {
  Typed typed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (typed.flags_ended || !IsFlag(arg)) {
      typed.positional.push_back(arg);
    } else if (arg == "--") {
      typed.flags_ended = true;
    } else if (TakesSeparateValue(command, arg)) {
      ++i;  // the flag's value, unless it is still to be typed
      // When the flag is the last argument, i now equals the size, so nothing is skipped and the
      // loop ends with value_pending set.
      typed.value_pending = i == args.size();
    }
  }
  return typed;
}

// Replaces every occurrence of `from`, left to right, without rescanning inserted text. For
// example, "run PROGRAM x" with "tool" gives "run tool x".
std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = text.find(from);
  for (; at != std::string_view::npos; at = text.find(from)) {
    out.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  return out.append(text);
}

Completion CompleteFlag(const Command& command, std::string_view word) {
  // A "--name=value" word is a flag's value, so no candidates are offered. File names are offered
  // only when the named flag exists and takes a string.
  if (const std::size_t equals = word.find('='); word.starts_with("--") && equals != std::string_view::npos) {
    const Flag* flag = command.FindFlag(word.substr(2, equals - 2));
    return {.candidates = {}, .files = flag != nullptr && !flag->IsBool()};
  }
  Completion completion;
  // Each flag offers both its spellings that begin with the word. A bare "-" matches every long
  // and short form, while "--" matches only long forms.
  for (const Flag* flag : command.SortedFlags()) {
    std::string long_form = "--" + flag->Name();
    if (long_form.starts_with(word)) completion.candidates.push_back({long_form, flag->Help()});
    // This is built even when there is no shorthand; the check below then skips the "-\0" form.
    std::string short_form = {'-', flag->Shorthand()};
    if (flag->Shorthand() != '\0' && short_form.starts_with(word)) {
      completion.candidates.push_back({short_form, flag->Help()});
    }
  }
  return completion;
}

Completion CompleteArg(const Command& command, const std::vector<std::string>& positional,
                       std::string_view word) {
  std::vector<Candidate> offered;
  // An ArgCompleter takes precedence over sub-commands. It receives all positionals typed so far
  // and returns values unfiltered.
  if (command.GetArgCompleter()) {
    offered = command.GetArgCompleter()(positional);
  } else if (command.HasChildren() && positional.empty()) {
    offered = SubcommandCandidates(command);
  } else {
    std::optional<std::size_t> count = command.ExactArgs();
    // Files are offered only if the command has an action and may still take arguments. With
    // ExactArgs 1 and one positional typed, 1 < 1 fails and the result is ":nofiles".
    return {.candidates = {}, .files = command.GetAction() && (!count || positional.size() < *count)};
  }
  Completion completion;
  for (Candidate& candidate : offered) {
    // The prefix filter is applied here for both sources. Candidates are moved out because
    // `offered` is discarded afterwards.
    if (candidate.value.starts_with(word)) completion.candidates.push_back(std::move(candidate));
  }
  return completion;
}

// `words` are those of the command line after the program name up to the
// cursor, the last one being the word under the cursor.
Completion Complete(Command& root, std::span<const std::string> words) {
  // With no words at all the current word is empty, and Resolve gets an empty span.
  const std::string_view word = words.empty() ? std::string_view() : std::string_view(words.back());
  // Resolve sees every word except the current one, so a partly typed sub-command name is
  // completed rather than resolved.
  const Resolution found = Resolve(root, words.first(words.empty() ? 0 : words.size() - 1));
  // The empty Completion means no candidates and ":nofiles".
  if (found.unknown) return {};
  const Typed typed = Scan(*found.command, found.args);
  // When the cursor sits on a flag's separate value, file names are offered whatever has been
  // typed.
  if (typed.value_pending) return {.candidates = {}, .files = true};
  // After "--", a word beginning with "-" is treated as a positional argument.
  if (!typed.flags_ended && word.starts_with('-')) return CompleteFlag(*found.command, word);
  return CompleteArg(*found.command, typed.positional, word);
}

void Print(const Completion& completion, bool descriptions, std::ostream& out) {
  for (const Candidate& candidate : completion.candidates) {
    out << candidate.value;
    // A line break would end the candidate's line early.
    std::string_view description = candidate.description;
    // When there is no line break, find returns npos and the whole description is kept.
    description = description.substr(0, description.find('\n'));
    if (descriptions && !description.empty()) out << '\t' << description;
    out << '\n';
  }
  // The directive is always the last line, even when there are no candidates, because the scripts
  // take the last line as the directive.
  out << (completion.files ? ":files\n" : ":nofiles\n");
}

void AddShellCommand(Command& completion, const ShellCommand& shell, std::string_view program) {
  // Owned by the action, which lives as long as the command tree.
  auto no_descriptions = std::make_shared<bool>(false);
  // Each shell command takes no arguments. Its action captures the shell and its own copy of the
  // program name.
  completion.AddCommand(std::string(shell.name))
      .SetShort("generate the autocompletion script for " + std::string(shell.name))
      .SetLong("Generate the autocompletion script for " + std::string(shell.name) + ".\n\n" +
               Replace(shell.load, "PROGRAM", program))
      .SetExactArgs(0)
      .AddBoolFlag(std::string(kNoDescriptionsFlag), '\0', std::string(kNoDescriptionsHelp), no_descriptions.get())
      .SetAction([shell = shell.shell, program = std::string(program), no_descriptions](const Context& context) {
        // The flag stores true for "no descriptions", so it is negated here.
        context.out << CompletionScript(shell, program, !*no_descriptions);
        return kExitSuccess;
      });
}

}  // namespace

std::vector<Candidate> SubcommandCandidates(const Command& command) {
  std::vector<Candidate> candidates;
  // ListedChildren has already dropped hidden commands and sorted the rest by name.
  for (const Command* child : command.ListedChildren()) {
    candidates.push_back({std::string(child->Name()), child->Short()});
  }
  return candidates;
}

void AddCompletionCommands(Command& root) {
  // Both additions are guarded, so a second call, or a root that already has a command of that
  // name, adds nothing.
  if (root.FindChild(kCompletionName) == nullptr) {
    Command& completion = root.AddCommand(std::string(kCompletionName));
    completion.SetShort("generate the autocompletion script for the specified shell");
    // root.Name() is the program name that goes into the load texts and the scripts.
    for (const ShellCommand& shell : kShells) AddShellCommand(completion, shell, root.Name());
  }
  if (root.FindChild(kCandidatesCommand) == nullptr) {
    auto no_descriptions = std::make_shared<bool>(false);
    // The extra words of the use line show in usage, but Name() still yields only the first word.
    root.AddCommand(std::string(kCandidatesCommand) + " [--no-descriptions] -- WORD...")
        .SetShort("list completion candidates for the words of a command line")
        .SetHidden()
        .SetFlagFreeUsage()
        .AddBoolFlag(std::string(kNoDescriptionsFlag), '\0', std::string(kNoDescriptionsHelp), no_descriptions.get())
        .SetAction([&root, no_descriptions](const Context& context) {
          // The positional arguments of the run are taken as the command-line words, the last one
          // being the word under the cursor.
          Print(Complete(root, context.args), !*no_descriptions, context.out);
          return kExitSuccess;
        });
  }
}

}  // namespace quillmet::cli
