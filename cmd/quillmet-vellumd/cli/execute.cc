/*
 * Runs a command tree on a command line. Execute makes sure the built-in help and completion
 * commands exist, then resolves the words to a command and parses that command's flags. It then
 * either reports the first problem found (an unknown sub-command, a flag error, a stray argument
 * or a wrong argument count) or calls the command's action. The unknown-command message suggests
 * listed children that the typed word is close to, by case-insensitive edit distance, or that it
 * is a prefix of. The help command walks the same tree to find its topic and uses that walk to
 * complete its words.
 */
#include "cmd/quillmet-vellumd/cli/execute.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/quillmet-vellumd/cli/completion.h"
#include "cmd/quillmet-vellumd/cli/help.h"
#include "cmd/quillmet-vellumd/cli/parse.h"
#include "cmd/quillmet-vellumd/cli/quote.h"

namespace quillmet::cli {

namespace {

// Used both to see whether the tree already has a help command and to keep "help" out of
// suggestions.
constexpr std::string_view kHelpName = "help";
// Typing mistakes up to this many edits away from a command name suggest it.
constexpr std::size_t kSuggestionDistance = 2;

// The cast to unsigned char keeps bytes above 127 out of tolower's undefined negative range. Only
// single-byte letters change case.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Levenshtein distance kept in one row. Before row[j] is updated it holds the previous row's
// value, and `diagonal` saves the previous row's [j-1]. For "inidb" and "initdb" it returns 1, one
// inserted "t". It uses O(|a|·|b|) time and |b|+1 counters, and an empty `a` gives b.size().
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      diagonal = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, replaced});
    }
  }
  return row[b.size()];
}

// "\n\nDid you mean this?\n\t<name>\n..." for the commands that `word` may
// have been meant to name, or nothing.
std::string SuggestionTail(const Command& command, std::string_view word) {
  // Both sides are lowered, so "INITDB" is at distance 0 from "initdb".
  const std::string typed = Lower(word);
  std::string tail;
  for (const Command* child : command.ListedChildren()) {
    const std::string name = Lower(child->Name());
    if (name == kHelpName) continue;
    // An empty word is a prefix of every name, so "" suggests every listed command except help.
    // "bsh" is 1 edit from "bash" and from "zsh" and 2 from "fish", while "powershell" is too far
    // and shares no prefix with it.
    if (EditDistance(typed, name) <= kSuggestionDistance || name.starts_with(typed)) {
      tail.append("\t").append(child->Name()).append("\n");
    }
  }
  // With no match the message ends right after the quoted command path.
  return tail.empty() ? tail : "\n\nDid you mean this?\n" + tail;
}

int ReportUnknownCommand(const Command& command, std::string_view word, std::ostream& err) {
  // The word and path go through QuoteString, so a word like "a b\n" is shown with its newline
  // escaped. No usage text follows this message.
  err << "Error: unknown command " << QuoteString(word) << " for " << QuoteString(command.Path())
      << SuggestionTail(command, word) << "\n"
      << "Run '" << command.Path() << " --help' for usage.\n";
  return kExitFailure;
}

int ReportUsageError(const Command& command, std::string_view message, std::ostream& err) {
  // The usage text is followed by an empty line, which the expected error texts in the tests
  // include.
  err << "Error: " << message << "\n" << UsageText(command) << "\n";
  return kExitFailure;
}

// The command that `words` name, one sub-command per word, or null.
const Command* FindTopic(const Command& root, std::span<const std::string> words) {
  // An empty word list names the root. The first word with no matching child ends the walk with
  // null, so any later words are not looked at.
  const Command* topic = &root;
  for (const std::string& word : words) {
    topic = topic->FindChild(word);
    if (topic == nullptr) break;
  }
  return topic;
}

void AddHelpCommand(Command& root) {
  // Makes Execute safe to call again on the same tree without adding a second help command.
  if (root.FindChild(kHelpName) != nullptr) return;
  root.AddCommand("help [command]")
      .SetShort("Help about any command")
      .SetLong("Prints the help text of the command named by the words that follow,\nor of " +
               std::string(root.Name()) + " itself when none follow.")
      .SetAction([&root](const Context& context) {
        const Command* topic = FindTopic(root, context.args);
        if (topic == nullptr) {
          context.err << "Unknown help topic " << QuoteWords(context.args) << "\n" << UsageText(root);
        } else {
          context.out << HelpText(*topic);
        }
        return kExitSuccess;
      })
      .SetArgCompleter([&root](std::span<const std::string> words) {
        const Command* topic = FindTopic(root, words);
        return topic != nullptr ? SubcommandCandidates(*topic) : std::vector<Candidate>();
      });
}

}  // namespace

int Execute(Command& root, std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  AddHelpCommand(root);
  AddCompletionCommands(root);

  // `unknown` holds the first word that names no sub-command, and `found.args` holds the words
  // left for the flag parser.
  Resolution found = Resolve(root, args);
  Command& command = *found.command;
  if (found.unknown) return ReportUnknownCommand(command, *found.unknown, err);

  Result<std::vector<std::string>> positional = ParseFlags(command, found.args);
  if (!positional) return ReportUsageError(command, positional.error().Text(), err);
  // Words after "--" escape the search for sub-commands but still cannot go
  // to a command that has nothing to do with them.
  if (!command.GetAction() && !positional->empty()) {
    return ReportUnknownCommand(command, positional->front(), err);
  }
  // Help is tested before the argument count, so "initdb a -h b" prints initdb's help and not a
  // count error.
  if (command.HelpRequested() || !command.GetAction()) {
    out << HelpText(command);
    return kExitSuccess;
  }
  // An empty optional means the command accepts any number of arguments.
  if (std::optional<std::size_t> count = command.ExactArgs(); count && *count != positional->size()) {
    return ReportUsageError(command,
                            "accepts " + std::to_string(*count) + " arg(s), received " +
                                std::to_string(positional->size()),
                            err);
  }
  return command.GetAction()(Context{*positional, out, err});
}

}  // namespace quillmet::cli
