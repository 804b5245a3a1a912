// Commands and flags of a command-line program.
//
// A program describes its command line as a tree of Commands rooted at the
// program's own name. Each command has a use line whose first word is its
// name, optional short and long descriptions, flags, an optional rule on the
// number of positional arguments, an optional action and sub-commands.
// Execute (execute.h) runs such a tree on the process arguments.
//
// Flag values live in storage that the caller owns and passes by pointer; the
// parser writes each value there before the action runs. Commands are neither
// copied nor moved, so the pointers between a command, its flags and its
// children stay valid for the life of the tree.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "daemon/lang/common/error.h"

namespace quillmet::cli {

// What an action gets to see of its run.
struct Context {
  std::span<const std::string> args;  // the positional arguments
  std::ostream& out;
  std::ostream& err;
};

// An action does the command's work and returns the process exit status.
using Action = std::function<int(const Context&)>;

// One value that shell completion may offer for the word being typed.
struct Candidate {
  std::string value;
  std::string description;
};

// Offers values for a command's next positional argument, given the
// positional arguments typed before it. The caller filters by the typed prefix.
using ArgCompleter = std::function<std::vector<Candidate>(std::span<const std::string> args)>;

class Flag {
 public:
  Flag(std::string name, char shorthand, std::string help, std::string* value,
       std::string default_value);
  Flag(std::string name, char shorthand, std::string help, bool* value);

  const std::string& Name() const { return name_; }
  char Shorthand() const { return shorthand_; }  // '\0' when there is none
  const std::string& Help() const { return help_; }
  bool IsBool() const { return std::holds_alternative<bool*>(value_); }

  // Stores `text` as the flag's value; a bool flag accepts only the usual
  // spellings of true and false.
  Status Set(std::string_view text);
  // Stores the default value, so that a run starts from a clean slate.
  void Reset();

 private:
  std::string name_;
  char shorthand_;
  std::string help_;
  std::variant<std::string*, bool*> value_;
  std::string default_value_;
};

class Command {
 public:
  // `use` is the use line; its first word is the command's name. Every
  // command gets a -h/--help flag.
  explicit Command(std::string use);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Adds a sub-command and returns it for further setup.
  Command& AddCommand(std::string use);

  Command& SetShort(std::string text);
  Command& SetLong(std::string text);
  // The command then demands exactly `count` positional arguments.
  Command& SetExactArgs(std::size_t count);
  // Hidden commands run as usual but are not listed, suggested or completed.
  Command& SetHidden();
  // Usage texts then show the use line as written, without " [flags]".
  Command& SetFlagFreeUsage();
  Command& SetAction(Action action);
  Command& SetArgCompleter(ArgCompleter completer);
  // Sets *value to `default_value` at once and before every run.
  Command& AddStringFlag(std::string name, char shorthand, std::string help, std::string* value,
                         std::string default_value = "");
  Command& AddBoolFlag(std::string name, char shorthand, std::string help, bool* value);

  std::string_view Name() const;
  // The names from the root down to this command, joined by blanks.
  std::string Path() const;
  const std::string& Use() const { return use_; }
  const std::string& Short() const { return short_; }
  const std::string& Long() const { return long_; }
  std::optional<std::size_t> ExactArgs() const { return exact_args_; }
  bool Hidden() const { return hidden_; }
  bool FlagFreeUsage() const { return flag_free_usage_; }
  const Action& GetAction() const { return action_; }
  const ArgCompleter& GetArgCompleter() const { return arg_completer_; }
  Command* Parent() const { return parent_; }
  bool HasChildren() const { return !children_.empty(); }

  // Hidden commands included.
  Command* FindChild(std::string_view name) const;
  // The sub-commands that are not hidden, in the order of their names.
  std::vector<const Command*> ListedChildren() const;

  const Flag* FindFlag(std::string_view name) const;
  Flag* FindFlag(std::string_view name);
  const Flag* FindShorthand(char shorthand) const;
  Flag* FindShorthand(char shorthand);
  // In the order of their long names.
  std::vector<const Flag*> SortedFlags() const;
  void ResetFlags();
  // Whether the last parse of this command's flags set -h/--help.
  bool HelpRequested() const { return help_requested_; }

 private:
  std::string use_;
  std::string short_;
  std::string long_;
  std::optional<std::size_t> exact_args_;
  bool hidden_ = false;
  bool flag_free_usage_ = false;
  Action action_;
  ArgCompleter arg_completer_;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  std::vector<Flag> flags_;
  // Storage of the help flag, which every command has and nobody else owns.
  bool help_requested_ = false;
};

}  // namespace quillmet::cli
