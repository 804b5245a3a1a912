#include "cmd/quillmet-vellumd/cli/execute.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/quillmet-vellumd/cli/test_tree.h"

namespace quillmet::cli {
namespace {

const std::string kRootHelp =
    "Usage:\n"
    "  quillmet-vellumd [command]\n"
    "\n"
    "Available Commands:\n"
    "  completion  generate the autocompletion script for the specified shell\n"
    "  help        Help about any command\n"
    "  initdb      \n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for quillmet-vellumd\n"
    "\n"
    "Use \"quillmet-vellumd [command] --help\" for more information about a command.\n";

const std::string kInitdbHelp =
    "Usage:\n"
    "  quillmet-vellumd initdb [options] TREEISH\n"
    "\n"
    "Flags:\n"
    "  -h, --help            help for initdb\n"
    "  -o, --output string   output database file\n";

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

std::string UsageError(const std::string& message, const std::string& usage = kInitdbHelp) {
  return "Error: " + message + "\n" + usage + "\n";
}

std::string UnknownCommand(const std::string& message, const std::string& path = "quillmet-vellumd") {
  return "Error: unknown command " + message + "\nRun '" + path + " --help' for usage.\n";
}

struct Case {
  std::string name{};
  std::vector<std::string> args{};
  std::string out{};
  std::string err{};
  int status = kExitSuccess;
  // Checked only when the action is expected to run.
  bool ran = false;
  std::string output{};
  std::vector<std::string> positional{};
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class ExecuteTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExecuteTest, WritesTextsStatusAndValues) {
  const Case& c = GetParam();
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

INSTANTIATE_TEST_SUITE_P(
    Help, ExecuteTest,
    ::testing::Values(
        Case{.name = "NoArguments", .args = {}, .out = kRootHelp},
        Case{.name = "RootShortFlag", .args = {"-h"}, .out = kRootHelp},
        Case{.name = "RootLongFlag", .args = {"--help"}, .out = kRootHelp},
        Case{.name = "HelpCommand", .args = {"help"}, .out = kRootHelp},
        Case{.name = "InitdbShortFlag", .args = {"initdb", "-h"}, .out = kInitdbHelp},
        Case{.name = "InitdbLongFlag", .args = {"initdb", "--help"}, .out = kInitdbHelp},
        Case{.name = "HelpInitdb", .args = {"help", "initdb"}, .out = kInitdbHelp},
        Case{.name = "InitdbHelpIgnoresArgCount", .args = {"initdb", "a", "-h", "b"}, .out = kInitdbHelp},
        Case{.name = "HelpFlagBeforeCommand", .args = {"-h", "initdb"}, .out = kInitdbHelp},
        Case{.name = "HelpFlagWithValue", .args = {"initdb", "--help=true"}, .out = kInitdbHelp},
        Case{.name = "HelpFlagInGroup", .args = {"initdb", "-ho", "db"}, .out = kInitdbHelp},
        Case{.name = "CompletionWithoutShell", .args = {"completion"}, .out = kCompletionHelp},
        Case{.name = "HelpCompletionBash", .args = {"help", "completion", "bash"}, .out = kBashHelp},
        Case{.name = "HelpOfHelp", .args = {"help", "-h"}, .out = kHelpHelp},
        Case{.name = "UnknownTopic",
             .args = {"help", "foo", "bar"},
             .err = "Unknown help topic [`foo` `bar`]\n" + kRootHelp},
        Case{.name = "UnknownTopicBelowCommand",
             .args = {"help", "initdb", "x"},
             .err = "Unknown help topic [`initdb` `x`]\n" + kRootHelp},
        Case{.name = "UnknownTopicWithBackQuote",
             .args = {"help", "a`b"},
             .err = "Unknown help topic [\"a`b\"]\n" + kRootHelp}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Errors, ExecuteTest,
    ::testing::Values(
        Case{.name = "NoTreeish", .args = {"initdb"}, .err = UsageError("accepts 1 arg(s), received 0"), .status = 2},
        Case{.name = "TwoTreeishes",
             .args = {"initdb", "a", "b"},
             .err = UsageError("accepts 1 arg(s), received 2"),
             .status = 2},
        Case{.name = "UnknownLongFlag",
             .args = {"initdb", "HEAD", "--bogus=1"},
             .err = UsageError("unknown flag: --bogus"),
             .status = 2},
        Case{.name = "BadFlagWithHelp",
             .args = {"initdb", "-h", "--bogus"},
             .err = UsageError("unknown flag: --bogus"),
             .status = 2},
        Case{.name = "UnknownShorthand",
             .args = {"initdb", "-x", "HEAD"},
             .err = UsageError("unknown shorthand flag: 'x' in -x"),
             .status = 2},
        Case{.name = "UnknownShorthandFirstInGroup",
             .args = {"initdb", "-xh"},
             .err = UsageError("unknown shorthand flag: 'x' in -xh"),
             .status = 2},
        Case{.name = "UnknownShorthandAfterBool",
             .args = {"initdb", "-hx"},
             .err = UsageError("unknown shorthand flag: 'x' in -x"),
             .status = 2},
        Case{.name = "LongFlagWithoutValue",
             .args = {"initdb", "HEAD", "--output"},
             .err = UsageError("flag needs an argument: --output"),
             .status = 2},
        Case{.name = "ShortFlagWithoutValue",
             .args = {"initdb", "HEAD", "-o"},
             .err = UsageError("flag needs an argument: 'o' in -o"),
             .status = 2},
        Case{.name = "GroupedFlagWithoutValue",
             .args = {"initdb", "HEAD", "-ho"},
             .err = UsageError("flag needs an argument: 'o' in -o"),
             .status = 2},
        Case{.name = "ThreeDashes",
             .args = {"initdb", "---x"},
             .err = UsageError("bad flag syntax: ---x"),
             .status = 2},
        Case{.name = "EmptyNameWithValue",
             .args = {"initdb", "--=x"},
             .err = UsageError("bad flag syntax: --=x"),
             .status = 2},
        Case{.name = "BoolFlagWithBadValue",
             .args = {"initdb", "--help=maybe"},
             .err = UsageError("invalid argument \"maybe\" for \"-h, --help\" flag: not a boolean value"),
             .status = 2},
        Case{.name = "RootUnknownFlag",
             .args = {"--bogus"},
             .err = UsageError("unknown flag: --bogus", kRootHelp),
             .status = 2},
        Case{.name = "RootUnknownShorthand",
             .args = {"-x"},
             .err = UsageError("unknown shorthand flag: 'x' in -x", kRootHelp),
             .status = 2},
        Case{.name = "ShellTakesNoArgs",
             .args = {"completion", "bash", "x"},
             .err = UsageError("accepts 0 arg(s), received 1",
                               kBashHelp.substr(kBashHelp.find("Usage:"))),
             .status = 2}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    UnknownCommands, ExecuteTest,
    ::testing::Values(
        Case{.name = "NoSuggestion", .args = {"foo"}, .err = UnknownCommand("\"foo\" for \"quillmet-vellumd\""), .status = 2},
        Case{.name = "CloseToInitdb",
             .args = {"inidb", "HEAD"},
             .err = UnknownCommand("\"inidb\" for \"quillmet-vellumd\"\n\nDid you mean this?\n\tinitdb\n"),
             .status = 2},
        Case{.name = "PrefixOfInitdb",
             .args = {"i"},
             .err = UnknownCommand("\"i\" for \"quillmet-vellumd\"\n\nDid you mean this?\n\tinitdb\n"),
             .status = 2},
        Case{.name = "IgnoresCase",
             .args = {"INITDB"},
             .err = UnknownCommand("\"INITDB\" for \"quillmet-vellumd\"\n\nDid you mean this?\n\tinitdb\n"),
             .status = 2},
        Case{.name = "CloseToCompletion",
             .args = {"completon"},
             .err = UnknownCommand("\"completon\" for \"quillmet-vellumd\"\n\nDid you mean this?\n\tcompletion\n"),
             .status = 2},
        Case{.name = "EmptyWordSuggestsAllButHelp",
             .args = {""},
             .err = UnknownCommand("\"\" for \"quillmet-vellumd\"\n\nDid you mean this?\n\tcompletion\n\tinitdb\n"),
             .status = 2},
        Case{.name = "NeverSuggestsHelp", .args = {"hlep"}, .err = UnknownCommand("\"hlep\" for \"quillmet-vellumd\""), .status = 2},
        Case{.name = "NeverSuggestsHidden",
             .args = {"__candidate"},
             .err = UnknownCommand("\"__candidate\" for \"quillmet-vellumd\""),
             .status = 2},
        Case{.name = "QuotesTheWord",
             .args = {"a b\n"},
             .err = UnknownCommand("\"a b\\n\" for \"quillmet-vellumd\""),
             .status = 2},
        Case{.name = "AfterDoubleDash", .args = {"--", "initdb"}, .err = UnknownCommand("\"initdb\" for \"quillmet-vellumd\"\n\nDid you mean this?\n\tinitdb\n"), .status = 2},
        Case{.name = "UnknownShell",
             .args = {"completion", "bsh"},
             .err = UnknownCommand("\"bsh\" for \"quillmet-vellumd completion\"\n\nDid you mean this?\n\tbash\n\tfish\n\tzsh\n",
                                   "quillmet-vellumd completion"),
             .status = 2}),
    [](const auto& info) { return info.param.name; });

Case Run(std::string name, std::vector<std::string> args, std::string output, std::vector<std::string> positional) {
  return Case{.name = std::move(name),
              .args = std::move(args),
              .ran = true,
              .output = std::move(output),
              .positional = std::move(positional)};
}

INSTANTIATE_TEST_SUITE_P(
    FlagSyntax, ExecuteTest,
    ::testing::Values(Run("Default", {"initdb", "HEAD"}, "", {"HEAD"}),
                      Run("ShortBlank", {"initdb", "-o", "db", "HEAD"}, "db", {"HEAD"}),
                      Run("ShortAttached", {"initdb", "-odb", "HEAD"}, "db", {"HEAD"}),
                      Run("ShortEquals", {"initdb", "-o=db", "HEAD"}, "db", {"HEAD"}),
                      Run("ShortEqualsEmpty", {"initdb", "-o=", "HEAD"}, "", {"HEAD"}),
                      Run("LongBlank", {"initdb", "--output", "db", "HEAD"}, "db", {"HEAD"}),
                      Run("LongEquals", {"initdb", "--output=a=b", "HEAD"}, "a=b", {"HEAD"}),
                      Run("LongEqualsEmpty", {"initdb", "--output=", "HEAD"}, "", {"HEAD"}),
                      Run("ExplicitEmpty", {"initdb", "-o", "", "HEAD"}, "", {"HEAD"}),
                      Run("FlagAfterArgument", {"initdb", "HEAD", "-o", "db"}, "db", {"HEAD"}),
                      Run("LaterValueWins", {"initdb", "-o", "a", "HEAD", "--output=b"}, "b", {"HEAD"}),
                      Run("ValueLooksLikeFlag", {"initdb", "-o", "-x", "HEAD"}, "-x", {"HEAD"}),
                      Run("FlagBeforeCommand", {"--output=db", "initdb", "HEAD"}, "db", {"HEAD"}),
                      Run("DoubleDashEndsFlags", {"initdb", "-o", "db", "--", "-h"}, "db", {"-h"}),
                      Run("LoneDash", {"initdb", "-"}, "", {"-"}),
                      Run("EmptyTreeish", {"initdb", ""}, "", {""}),
                      Run("HelpSwitchedOff", {"initdb", "--help=false", "-h=false", "HEAD"}, "", {"HEAD"})),
    [](const auto& info) { return info.param.name; });

TEST(ExecuteActionTest, ActionStatusIsTheExitStatus) {
  Command root("quillmet-vellumd");
  testing::InitdbRun run;
  run.status = kExitUsage;
  testing::BuildTestTree(root, run);
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string> args = {"initdb", "HEAD"};

  EXPECT_EQ(Execute(root, args, out, err), kExitUsage);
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
  ASSERT_EQ(Execute(root, second, out, err), kExitSuccess);
  EXPECT_EQ(run.output, "");
  // The built-in commands are added once, not once per run.
  EXPECT_EQ(Execute(root, {}, out, err), kExitSuccess);
  EXPECT_EQ(out.str(), kRootHelp);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace quillmet::cli
