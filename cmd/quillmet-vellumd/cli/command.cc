/*
 * Builds the command tree and its flags. A Command owns its children through unique_ptr and sets
 * each child's parent_, so Path can walk upward, and it holds its flags by value in a vector. A
 * Flag keeps a pointer to caller-owned string or bool storage: Set parses text into it and Reset
 * writes the default back. Command calls Reset whenever a flag is added and again in ResetFlags.
 * Lookups by long name or shorthand return the first match in insertion order, so the help flag
 * added by the constructor comes before any later flag. Listings sort copies of pointers and leave
 * the stored order as it is.
 */
#include "cmd/quillmet-vellumd/cli/command.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cmd/quillmet-vellumd/cli/quote.h"

namespace quillmet::cli {

namespace {

// Only the twelve exact spellings listed are accepted. Any other text, such as "yes" or "On",
// gives nullopt so that Set can report it.
std::optional<bool> ParseBool(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "true", "TRUE", "True"};
  static constexpr std::array<std::string_view, 6> kFalse = {"0", "f", "F", "false", "FALSE", "False"};
  if (std::ranges::find(kTrue, text) != kTrue.end()) return true;
  if (std::ranges::find(kFalse, text) != kFalse.end()) return false;
  return std::nullopt;
}

// The flag as a user may write it, for messages: "-h, --help" or "--name".
std::string Spelling(const Flag& flag) {
  std::string text;
  // With shorthand 'h' and name "help" this builds "-h, --help". Without a shorthand it builds
  // only "--help".
  if (flag.Shorthand() != '\0') text.append("-").append(1, flag.Shorthand()).append(", ");
  return text.append("--").append(flag.Name());
}

}  // namespace

Flag::Flag(std::string name, char shorthand, std::string help, std::string* value,
           std::string default_value)
    : name_(std::move(name)),
      shorthand_(shorthand),
      help_(std::move(help)),
      value_(value),
      default_value_(std::move(default_value)) {}

Flag::Flag(std::string name, char shorthand, std::string help, bool* value)
    : name_(std::move(name)), shorthand_(shorthand), help_(std::move(help)), value_(value) {}

Status Flag::Set(std::string_view text) {
  // A string flag takes any text as it stands and never fails. Only the bool alternative goes
  // through ParseBool.
  if (auto* value = std::get_if<std::string*>(&value_)) {
    (*value)->assign(text);
    return {};
  }
  // On a failed parse the stored bool keeps its previous value.
  std::optional<bool> parsed = ParseBool(text);
  if (!parsed) {
    return Fail("invalid argument " + QuoteString(text) + " for " + QuoteString(Spelling(*this)) +
                " flag: not a boolean value");
  }
  *std::get<bool*>(value_) = *parsed;
  return {};
}

void Flag::Reset() {
  if (auto* value = std::get_if<std::string*>(&value_)) {
    **value = default_value_;
  } else {
    *std::get<bool*>(value_) = false;
  }
}

Command::Command(std::string use) : use_(std::move(use)) {
  // The help flag is the first entry of flags_. It writes to help_requested_, which lives exactly
  // as long as the command.
  flags_.emplace_back("help", 'h', "help for " + std::string(Name()), &help_requested_);
}

Command& Command::AddCommand(std::string use) {
  // Children live on the heap, so the reference returned here stays valid when more siblings are
  // pushed onto children_.
  children_.push_back(std::make_unique<Command>(std::move(use)));
  children_.back()->parent_ = this;
  return *children_.back();
}

Command& Command::SetShort(std::string text) {
  short_ = std::move(text);
  return *this;
}

Command& Command::SetLong(std::string text) {
  long_ = std::move(text);
  return *this;
}

Command& Command::SetExactArgs(std::size_t count) {
  exact_args_ = count;
  return *this;
}

Command& Command::SetHidden() {
  hidden_ = true;
  return *this;
}

Command& Command::SetFlagFreeUsage() {
  flag_free_usage_ = true;
  return *this;
}

Command& Command::SetAction(Action action) {
  action_ = std::move(action);
  return *this;
}

Command& Command::SetArgCompleter(ArgCompleter completer) {
  arg_completer_ = std::move(completer);
  return *this;
}

Command& Command::AddStringFlag(std::string name, char shorthand, std::string help,
                                std::string* value, std::string default_value) {
  flags_.emplace_back(std::move(name), shorthand, std::move(help), value, std::move(default_value));
  // The reset happens at once, so the caller's storage holds the default even if no run ever
  // parses this flag.
  flags_.back().Reset();
  return *this;
}

Command& Command::AddBoolFlag(std::string name, char shorthand, std::string help, bool* value) {
  flags_.emplace_back(std::move(name), shorthand, std::move(help), value);
  flags_.back().Reset();
  return *this;
}

std::string_view Command::Name() const {
  std::string_view use = use_;
  // A use line of "index [flags] PATH" gives "index". With no blank, find returns npos and substr
  // keeps the whole line.
  return use.substr(0, use.find(' '));
}

std::string Command::Path() const {
  if (parent_ == nullptr) return std::string(Name());
  // Recurses to the root. For example, "get" under "db" under "prog" gives "prog db get".
  return parent_->Path().append(" ").append(Name());
}

Command* Command::FindChild(std::string_view name) const {
  auto it = std::ranges::find_if(children_, [&](const auto& child) { return child->Name() == name; });
  return it == children_.end() ? nullptr : it->get();
}

std::vector<const Command*> Command::ListedChildren() const {
  std::vector<const Command*> listed;
  for (const auto& child : children_) {
    if (!child->Hidden()) listed.push_back(child.get());
  }
  std::ranges::sort(listed, {}, &Command::Name);
  return listed;
}

const Flag* Command::FindFlag(std::string_view name) const {
  auto it = std::ranges::find(flags_, name, &Flag::Name);
  return it == flags_.end() ? nullptr : &*it;
}

Flag* Command::FindFlag(std::string_view name) {
  // Delegates to the const overload and drops const from the result. This is sound because the
  // object itself is non-const in this overload.
  return const_cast<Flag*>(std::as_const(*this).FindFlag(name));
}

const Flag* Command::FindShorthand(char shorthand) const {
  if (shorthand == '\0') return nullptr;  // the mark of flags without one
  auto it = std::ranges::find(flags_, shorthand, &Flag::Shorthand);
  return it == flags_.end() ? nullptr : &*it;
}

Flag* Command::FindShorthand(char shorthand) {
  return const_cast<Flag*>(std::as_const(*this).FindShorthand(shorthand));
}

std::vector<const Flag*> Command::SortedFlags() const {
  std::vector<const Flag*> sorted;
  for (const Flag& flag : flags_) sorted.push_back(&flag);
  std::ranges::sort(sorted, {}, &Flag::Name);
  return sorted;
}

void Command::ResetFlags() {
  for (Flag& flag : flags_) flag.Reset();
}

}  // namespace quillmet::cli
