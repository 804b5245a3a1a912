/*
 * Table tests of Execute on the shared test tree. Each Case gives the arguments and the expected
 * standard output, standard error and status, plus whether initdb's action ran and with which
 * output flag value and positional arguments. Builder functions fill a Case for each kind of
 * outcome: a help text, an unknown help topic, a rejected line, an unknown command or a run
 * action. The suites group these as help, errors, unknown commands and flag syntax. Two more tests
 * check that the action's return value becomes the status and that repeated runs on one tree start
 * from clean flag values.
 */
#include "cmd/quillmet-vellumd/cli/execute.h"

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/quillmet-vellumd/cli/expected_help.h"
#include "cmd/quillmet-vellumd/cli/test_tree.h"

namespace quillmet::cli {
namespace {

using testing::kInitdbHelp;
using testing::kRootHelp;

// "completion" has no action of its own, so running it bare prints this help listing the shells as
// sub-commands.
const std::string kCompletionHelp =
    "generate the autocompletion script for the specified shell\n"
    "\n"
    "Usage:\n"
    "  quillmet-vellumd completion [command]\n"
    "\n"
    "Available Commands:\n"
    "  bash        generate the autocompletion script for bash\n"
    "  fish        generate the autocompletion script for fish\n"
    "  powershell  generate the autocompletion script for powershell\n"
    "  zsh         generate the autocompletion script for zsh\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for completion\n"
    "\n"
    "Use \"quillmet-vellumd completion [command] --help\" for more information about a command.\n";

// Used whole for "help completion bash". ShellTakesNoArgs expects only the part from "Usage:" on,
// without the long description.
const std::string kBashHelp =
    "Generate the autocompletion script for bash.\n"
    "\n"
    "To load completions into the current shell (bash 4.3 or newer):\n"
    "\n"
    "\tsource <(quillmet-vellumd completion bash)\n"
    "\n"
    "To load them into every new shell, put that line into ~/.bashrc.\n"
    "\n"
    "Usage:\n"
    "  quillmet-vellumd completion bash [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help              help for bash\n"
    "      --no-descriptions   disable completion descriptions\n";

const std::string kHelpHelp =
    "Prints the help text of the command named by the words that follow,\n"
    "or of quillmet-vellumd itself when none follow.\n"
    "\n"
    "Usage:\n"
    "  quillmet-vellumd help [command] [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for help\n";

using Args = std::vector<std::string>;

// `output` is the output flag value and `positional` the arguments that the test action recorded.
struct Case {
  std::string name;
  Args args;
  std::string out;
  std::string err;
  int status;
  // Checked only when the action is expected to run.
  bool ran;
  std::string output;
  Args positional;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// A help text on standard output.
Case Shown(std::string name, Args args, std::string out) {
  return {std::move(name), std::move(args), std::move(out), "", kExitSuccess, false, "", {}};
}

// "Unknown help topic" and the root's usage on standard error.
Case UnknownTopic(std::string name, Args args, const std::string& words) {
  return {std::move(name), std::move(args), "", "Unknown help topic " + words + "\n" + kRootHelp,
          kExitSuccess, false, "", {}};
}

// An error line with the usage text of the command.
Case Rejected(std::string name, Args args, const std::string& message, const std::string& usage = kInitdbHelp) {
  return {std::move(name), std::move(args), "", "Error: " + message + "\n" + usage + "\n", kExitFailure, false, "", {}};
}

// "unknown command " + `what`, then where to find help.
Case Unknown(std::string name, Args args, const std::string& what, const std::string& path = "quillmet-vellumd") {
  return {std::move(name), std::move(args), "",
          "Error: unknown command " + what + "\nRun '" + path + " --help' for usage.\n", kExitFailure, false, "", {}};
}

// The initdb action ran with these values.
Case Ran(std::string name, Args args, std::string output, Args positional) {
  return {std::move(name), std::move(args), "", "", kExitSuccess, true, std::move(output), std::move(positional)};
}

class ExecuteTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExecuteTest, WritesTextsStatusAndValues) {
  const Case& c = GetParam();
  // A fresh tree for every case, so flag values set by one case cannot reach the next.
  Command root("quillmet-vellumd");
  testing::InitdbRun run;
  testing::BuildTestTree(root, run);
  std::ostringstream out;
  std::ostringstream err;

  EXPECT_EQ(Execute(root, c.args, out, err), c.status);
  EXPECT_EQ(out.str(), c.out);
  EXPECT_EQ(err.str(), c.err);
  EXPECT_EQ(run.ran, c.ran);
  if (c.ran) {
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.args, c.positional);
  }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// HelpFlagBeforeCommand and HelpFlagInGroup show that -h takes effect wherever it appears, even
// before the command word or inside "-ho". A word containing a backquote is shown in double quotes
// instead.
INSTANTIATE_TEST_SUITE_P(
    Help, ExecuteTest,
    ::testing::Values(Shown("NoArguments", {}, kRootHelp),
                      Shown("RootShortFlag", {"-h"}, kRootHelp),
                      Shown("RootLongFlag", {"--help"}, kRootHelp),
                      Shown("HelpCommand", {"help"}, kRootHelp),
                      Shown("InitdbShortFlag", {"initdb", "-h"}, kInitdbHelp),
                      Shown("InitdbLongFlag", {"initdb", "--help"}, kInitdbHelp),
                      Shown("HelpInitdb", {"help", "initdb"}, kInitdbHelp),
                      Shown("InitdbHelpIgnoresArgCount", {"initdb", "a", "-h", "b"}, kInitdbHelp),
                      Shown("HelpFlagBeforeCommand", {"-h", "initdb"}, kInitdbHelp),
                      Shown("HelpFlagWithValue", {"initdb", "--help=true"}, kInitdbHelp),
                      Shown("HelpFlagInGroup", {"initdb", "-ho", "db"}, kInitdbHelp),
                      Shown("CompletionWithoutShell", {"completion"}, kCompletionHelp),
                      Shown("HelpCompletionBash", {"help", "completion", "bash"}, kBashHelp),
                      Shown("HelpOfHelp", {"help", "-h"}, kHelpHelp),
                      UnknownTopic("UnknownTopic", {"help", "foo", "bar"}, "[`foo` `bar`]"),
                      UnknownTopic("UnknownTopicBelowCommand", {"help", "initdb", "x"}, "[`initdb` `x`]"),
                      UnknownTopic("UnknownTopicWithBackQuote", {"help", "a`b"}, "[\"a`b\"]")),
    CaseName);

// BadFlagWithHelp shows that a flag error wins over -h. UnknownShorthandAfterBool names "-x", the
// part of the group still left after "h" was taken.
INSTANTIATE_TEST_SUITE_P(
    Errors, ExecuteTest,
    ::testing::Values(
        Rejected("NoTreeish", {"initdb"}, "accepts 1 arg(s), received 0"),
        Rejected("TwoTreeishes", {"initdb", "a", "b"}, "accepts 1 arg(s), received 2"),
        Rejected("UnknownLongFlag", {"initdb", "HEAD", "--bogus=1"}, "unknown flag: --bogus"),
        Rejected("BadFlagWithHelp", {"initdb", "-h", "--bogus"}, "unknown flag: --bogus"),
        Rejected("UnknownShorthand", {"initdb", "-x", "HEAD"}, "unknown shorthand flag: 'x' in -x"),
        Rejected("UnknownShorthandFirstInGroup", {"initdb", "-xh"}, "unknown shorthand flag: 'x' in -xh"),
        Rejected("UnknownShorthandAfterBool", {"initdb", "-hx"}, "unknown shorthand flag: 'x' in -x"),
        Rejected("LongFlagWithoutValue", {"initdb", "HEAD", "--output"}, "flag needs an argument: --output"),
        Rejected("ShortFlagWithoutValue", {"initdb", "HEAD", "-o"}, "flag needs an argument: 'o' in -o"),
        Rejected("GroupedFlagWithoutValue", {"initdb", "HEAD", "-ho"}, "flag needs an argument: 'o' in -o"),
        Rejected("ThreeDashes", {"initdb", "---x"}, "bad flag syntax: ---x"),
        Rejected("EmptyNameWithValue", {"initdb", "--=x"}, "bad flag syntax: --=x"),
        Rejected("BoolFlagWithBadValue", {"initdb", "--help=maybe"},
                 "invalid argument \"maybe\" for \"-h, --help\" flag: not a boolean value"),
        Rejected("RootUnknownFlag", {"--bogus"}, "unknown flag: --bogus", kRootHelp),
        Rejected("RootUnknownShorthand", {"-x"}, "unknown shorthand flag: 'x' in -x", kRootHelp),
        Rejected("ShellTakesNoArgs", {"completion", "bash", "x"}, "accepts 0 arg(s), received 1",
                 kBashHelp.substr(kBashHelp.find("Usage:")))),
    CaseName);

const std::string kDidYouMean = "\n\nDid you mean this?\n";

// AfterDoubleDash shows that "--" does not route a word to a sub-command. The action-less root
// still reports it as unknown.
INSTANTIATE_TEST_SUITE_P(
    UnknownCommands, ExecuteTest,
    ::testing::Values(
        Unknown("NoSuggestion", {"foo"}, "\"foo\" for \"quillmet-vellumd\""),
        Unknown("CloseToInitdb", {"inidb", "HEAD"}, "\"inidb\" for \"quillmet-vellumd\"" + kDidYouMean + "\tinitdb\n"),
        Unknown("PrefixOfInitdb", {"i"}, "\"i\" for \"quillmet-vellumd\"" + kDidYouMean + "\tinitdb\n"),
        Unknown("IgnoresCase", {"INITDB"}, "\"INITDB\" for \"quillmet-vellumd\"" + kDidYouMean + "\tinitdb\n"),
        Unknown("CloseToCompletion", {"completon"},
                "\"completon\" for \"quillmet-vellumd\"" + kDidYouMean + "\tcompletion\n"),
        Unknown("EmptyWordSuggestsAllButHelp", {""},
                "\"\" for \"quillmet-vellumd\"" + kDidYouMean + "\tcompletion\n\tinitdb\n"),
        Unknown("NeverSuggestsHelp", {"hlep"}, "\"hlep\" for \"quillmet-vellumd\""),
        Unknown("NeverSuggestsHidden", {"__candidate"}, "\"__candidate\" for \"quillmet-vellumd\""),
        Unknown("QuotesTheWord", {"a b\n"}, "\"a b\\n\" for \"quillmet-vellumd\""),
        Unknown("AfterDoubleDash", {"--", "initdb"},
                "\"initdb\" for \"quillmet-vellumd\"" + kDidYouMean + "\tinitdb\n"),
        Unknown("UnknownShell", {"completion", "bsh"},
                "\"bsh\" for \"quillmet-vellumd completion\"" + kDidYouMean + "\tbash\n\tfish\n\tzsh\n",
                "quillmet-vellumd completion")),
    CaseName);

// ValueLooksLikeFlag shows that the word after -o is taken as its value even when it starts with a
// dash. LaterValueWins shows that the last setting of a flag is kept.
INSTANTIATE_TEST_SUITE_P(
    FlagSyntax, ExecuteTest,
    ::testing::Values(Ran("Default", {"initdb", "HEAD"}, "", {"HEAD"}),
                      Ran("ShortBlank", {"initdb", "-o", "db", "HEAD"}, "db", {"HEAD"}),
                      Ran("ShortAttached", {"initdb", "-odb", "HEAD"}, "db", {"HEAD"}),
                      Ran("ShortEquals", {"initdb", "-o=db", "HEAD"}, "db", {"HEAD"}),
                      Ran("ShortEqualsEmpty", {"initdb", "-o=", "HEAD"}, "", {"HEAD"}),
                      Ran("LongBlank", {"initdb", "--output", "db", "HEAD"}, "db", {"HEAD"}),
                      Ran("LongEquals", {"initdb", "--output=a=b", "HEAD"}, "a=b", {"HEAD"}),
                      Ran("LongEqualsEmpty", {"initdb", "--output=", "HEAD"}, "", {"HEAD"}),
                      Ran("ExplicitEmpty", {"initdb", "-o", "", "HEAD"}, "", {"HEAD"}),
                      Ran("FlagAfterArgument", {"initdb", "HEAD", "-o", "db"}, "db", {"HEAD"}),
                      Ran("LaterValueWins", {"initdb", "-o", "a", "HEAD", "--output=b"}, "b", {"HEAD"}),
                      Ran("ValueLooksLikeFlag", {"initdb", "-o", "-x", "HEAD"}, "-x", {"HEAD"}),
                      Ran("FlagBeforeCommand", {"--output=db", "initdb", "HEAD"}, "db", {"HEAD"}),
                      Ran("DoubleDashEndsFlags", {"initdb", "-o", "db", "--", "-h"}, "db", {"-h"}),
                      Ran("LoneDash", {"initdb", "-"}, "", {"-"}),
                      Ran("EmptyTreeish", {"initdb", ""}, "", {""}),
                      Ran("HelpSwitchedOff", {"initdb", "--help=false", "-h=false", "HEAD"}, "", {"HEAD"})),
    CaseName);

TEST(ExecuteActionTest, ActionStatusIsTheExitStatus) {
  Command root("quillmet-vellumd");
  testing::InitdbRun run;
  // The test action returns kExitFailure, which Execute must pass on unchanged.
  run.status = kExitFailure;
  testing::BuildTestTree(root, run);
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string> args = {"initdb", "HEAD"};

  EXPECT_EQ(Execute(root, args, out, err), kExitFailure);
  EXPECT_TRUE(run.ran);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

TEST(ExecuteActionTest, LaterRunsStartAfresh) {
  Command root("quillmet-vellumd");
  testing::InitdbRun run;
  testing::BuildTestTree(root, run);
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string> first = {"initdb", "-o", "db", "HEAD"};
  const std::vector<std::string> second = {"initdb", "HEAD"};

  ASSERT_EQ(Execute(root, first, out, err), kExitSuccess);
  // The second run sets no -o, so an empty output shows the first run's value was reset.
  ASSERT_EQ(Execute(root, second, out, err), kExitSuccess);
  EXPECT_EQ(run.output, "");
  // The built-in commands are added once, not once per run.
  EXPECT_EQ(Execute(root, {}, out, err), kExitSuccess);
  // The first two runs write nothing to `out`, so it holds only this root help. It would list
  // commands twice if the built-in commands had been added again.
  EXPECT_EQ(out.str(), kRootHelp);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace quillmet::cli
