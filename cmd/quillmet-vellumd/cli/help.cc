/*
 * Assembles a command's usage text section by section and, for help, puts the trimmed description
 * in front of it. Sub-command names are padded to the larger of 11 and the longest name. Flag rows
 * are aligned three blanks past the widest flag head. The expected help texts depend on every
 * width computed here, byte for byte.
 */
#include "cmd/quillmet-vellumd/cli/help.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmet::cli {

namespace {

// Names shorter than this are padded to it, so that short commands do not
// squeeze the descriptions against the names.
constexpr std::size_t kMinNameWidth = 11;

std::string_view TrimTrailingSpace(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t\n");
  // Text that is empty or all blanks gives an empty view, so a blank description adds nothing.
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The use line with the parent's path in front of it.
std::string UseLine(const Command& command) {
  std::string line = command.Parent() == nullptr ? std::string() : command.Parent()->Path() + " ";
  line.append(command.Use());
  // For initdb, which sets flag-free usage, this gives "quillmet-vellumd initdb [options] TREEISH"
  // with no " [flags]".
  if (!command.FlagFreeUsage()) line.append(" [flags]");
  return line;
}

void AppendCommandList(std::string& text, const std::vector<const Command*>& children) {
  std::size_t width = kMinNameWidth;
  for (const Command* child : children) width = std::max(width, child->Name().size());
  text.append("\n\nAvailable Commands:");
  for (const Command* child : children) {
    // Example: "initdb" is 6 long against a width of 11, so it gets 5 blanks plus the separating
    // one. An empty short text leaves those blanks at the end of the line, as the root help shows.
    text.append("\n  ").append(child->Name()).append(width - child->Name().size(), ' ');
    text.append(" ").append(child->Short());
  }
}

// "  -o, --output string", or "      --name" for a flag without shorthand.
std::string FlagHead(const Flag& flag) {
  std::string head = flag.Shorthand() == '\0' ? std::string(5, ' ') : std::string("  -") + flag.Shorthand() + ",";
  head.append(" --").append(flag.Name());
  if (!flag.IsBool()) head.append(" string");
  return head;
}

void AppendFlagList(std::string& text, const Command& command) {
  std::vector<std::pair<std::string, std::string_view>> rows;  // head and help text
  std::size_t width = 0;
  for (const Flag* flag : command.SortedFlags()) {
    rows.emplace_back(FlagHead(*flag), flag->Help());
    width = std::max(width, rows.back().first.size());
  }
  std::string list;
  for (const auto& [head, help] : rows) {
    // Example for initdb: the heads are 12 and 21 long, so --help gets 21-12+3 = 12 blanks and
    // --output gets 3.
    list.append(head).append(width - head.size() + 3, ' ').append(help).append("\n");
  }
  // Trimming drops the last row's line feed and any blanks left by an empty help text. The heading
  // is written even when there are no flags.
  text.append("\n\nFlags:\n").append(TrimTrailingSpace(list));
}

}  // namespace

std::string UsageText(const Command& command) {
  const std::vector<const Command*> children = command.ListedChildren();
  std::string text = "Usage:";
  // Only a command with an action gets its own use line; the root in the expected help has none.
  if (command.GetAction()) text.append("\n  ").append(UseLine(command));
  if (!children.empty()) {
    text.append("\n  ").append(command.Path()).append(" [command]");
    AppendCommandList(text, children);
  }
  AppendFlagList(text, command);
  if (!children.empty()) {
    text.append("\n\nUse \"").append(command.Path()).append(" [command] --help\" for more information about a command.");
  }
  return text.append("\n");
}

std::string HelpText(const Command& command) {
  std::string_view about = TrimTrailingSpace(command.Long().empty() ? command.Short() : command.Long());
  std::string text;
  if (!about.empty()) text.append(about).append("\n\n");
  return text.append(UsageText(command));
}

}  // namespace quillmet::cli
