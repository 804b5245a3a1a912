/*
 * Reads a command line in two passes. Resolve first walks down the command tree, taking out each
 * word that names a sub-command. ParseFlags then reads what is left against the command found.
 * Both passes skip the separate value of a known flag via TakesSeparateValue, so that value is
 * never taken for a sub-command. Flag parsing shares one Cursor, which lets a flag that needs a
 * value consume the next argument.
 */
#include "cmd/quillmet-vellumd/cli/parse.h"

#include <cstddef>
#include <string_view>

#include "cmd/quillmet-vellumd/cli/quote.h"

namespace quillmet::cli {

namespace {

// The position of the first word in `args` that may name a sub-command.
std::optional<std::size_t> FirstWord(const Command& command, std::span<const std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    // After "--" every word is an argument, so none can name a sub-command.
    if (args[i] == "--") return std::nullopt;
    if (!IsFlag(args[i])) return i;
    // Skips the value as well: with a non-bool -o, {"-o", "x", "y"} yields index 2.
    if (TakesSeparateValue(command, args[i])) ++i;
  }
  return std::nullopt;
}

// The arguments not yet parsed; flags that want a value take it from here.
class Cursor {
 public:
  explicit Cursor(std::span<const std::string> args) : args_(args) {}

  bool Done() const { return next_ == args_.size(); }
  const std::string& Take() { return args_[next_++]; }
  std::span<const std::string> Rest() const { return args_.subspan(next_); }

 private:
  std::span<const std::string> args_;
  std::size_t next_ = 0;
};

// "--name", "--name=value" or "--name value".
Status ParseLongFlag(Command& command, const std::string& arg, Cursor& cursor) {
  std::string_view body = std::string_view(arg).substr(2);
  // Rejects "---x" and "--=x", and a bare "--", none of which has a name.
  if (body.empty() || body[0] == '-' || body[0] == '=') return Fail("bad flag syntax: " + arg);
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  Flag* flag = command.FindFlag(name);
  if (flag == nullptr) return Fail("unknown flag: --" + std::string(name));
  // The text after "=" is the value even when it is empty or the flag is a bool, so "--output="
  // stores an empty string.
  if (equals != std::string_view::npos) return flag->Set(body.substr(equals + 1));
  if (flag->IsBool()) return flag->Set("true");
  if (cursor.Done()) return Fail("flag needs an argument: " + arg);
  // The next argument is taken as is, even when it starts with "-": "--output -x" stores "-x".
  return flag->Set(cursor.Take());
}

// "-abc": bool flags, the last of which may be followed by "=value"; a flag
// with a value ends the group and takes the rest of it, or the next argument.
Status ParseShortFlags(Command& command, const std::string& arg, Cursor& cursor) {
  std::string_view letters = std::string_view(arg).substr(1);
  while (!letters.empty()) {
    Flag* flag = command.FindShorthand(letters[0]);
    if (flag == nullptr) {
      // The message names the letter and the group from that letter on: for "-hz" with no z flag
      // it ends "'z' in -z".
      return Fail("unknown shorthand flag: " + QuoteLetter(letters[0]) + " in -" + std::string(letters));
    }
    std::string_view rest = letters.substr(1);
    if (rest.starts_with('=')) return flag->Set(rest.substr(1));
    if (flag->IsBool()) {
      if (Status set = flag->Set("true"); !set) return set;
      // Example: "-hoout" sets h, moves on to "oout", and then stores "out" for o.
      letters = rest;
      continue;
    }
    if (!rest.empty()) return flag->Set(rest);
    if (cursor.Done()) {
      return Fail("flag needs an argument: " + QuoteLetter(letters[0]) + " in -" + std::string(letters));
    }
    return flag->Set(cursor.Take());
  }
  return {};
}

}  // namespace

bool IsFlag(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

Resolution Resolve(Command& root, std::span<const std::string> args) {
  Resolution found{&root, {args.begin(), args.end()}, std::nullopt};
  while (found.command->HasChildren()) {
    std::optional<std::size_t> word = FirstWord(*found.command, found.args);
    if (!word) break;
    Command* child = found.command->FindChild(found.args[*word]);
    if (child == nullptr) {
      // A word that names no child stays an argument when the command has an action; it is
      // reported only when the command has none.
      if (!found.command->GetAction()) found.unknown = found.args[*word];
      break;
    }
    // Example, with a bool -h on the root: {"-h", "initdb", "HEAD"} becomes {"-h", "HEAD"} for
    // initdb.
    found.args.erase(found.args.begin() + static_cast<std::ptrdiff_t>(*word));
    found.command = child;
  }
  return found;
}

bool TakesSeparateValue(const Command& command, std::string_view arg) {
  if (arg.starts_with("--")) {
    const Flag* flag = command.FindFlag(arg.substr(2));
    return flag != nullptr && !flag->IsBool();
  }
  for (std::string_view letters = arg.substr(1); !letters.empty(); letters.remove_prefix(1)) {
    const Flag* flag = command.FindShorthand(letters[0]);
    // An unknown letter or an "=value" ends the group without a separate value.
    if (flag == nullptr || letters.substr(1).starts_with('=')) return false;
    // Example: "-ho" with bool h and non-bool o wants the next argument, while "-hox" has its
    // value attached.
    if (!flag->IsBool()) return letters.size() == 1;
  }
  return false;
}

Result<std::vector<std::string>> ParseFlags(Command& command, std::span<const std::string> args) {
  // Resetting first means flags absent from this command line hold their defaults, not values from
  // an earlier parse.
  command.ResetFlags();
  std::vector<std::string> positional;
  Cursor cursor(args);
  while (!cursor.Done()) {
    const std::string& arg = cursor.Take();
    if (arg == "--") {
      positional.insert(positional.end(), cursor.Rest().begin(), cursor.Rest().end());
      break;
    }
    if (!IsFlag(arg)) {
      positional.push_back(arg);
      continue;
    }
    // IsFlag guarantees that arg[1] exists. On an error, flags already set keep their values.
    Status parsed = arg[1] == '-' ? ParseLongFlag(command, arg, cursor) : ParseShortFlags(command, arg, cursor);
    if (!parsed) return std::unexpected(parsed.error());
  }
  return positional;
}

}  // namespace quillmet::cli
