/*
 * Tests shell completion end to end. The table tests send the hidden "__candidates" request
 * through Execute and compare the printed lines: "name<TAB>description" or a bare name, then one
 * directive line, ":files" or ":nofiles". FillsEveryPlaceholder checks that each generated script
 * has no template markers left and passes "--no-descriptions" exactly when descriptions are off.
 * The ShellTest fixture then loads real scripts into bash, fish and zsh, which call the linked
 * test binary back through PATH. Each shell test is skipped when that shell is not installed.
 */
#include "cmd/quillmet-vellumd/cli/completion.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/quillmet-vellumd/cli/execute.h"
#include "cmd/quillmet-vellumd/cli/test_tree.h"
#include "daemon/lang/common/test_support.h"

namespace quillmet::cli {
namespace {

namespace fs = std::filesystem;

// Runs the program's command tree on `args` and returns what it printed,
// failing the test unless it succeeded quietly.
std::string RunProgram(const std::vector<std::string>& args) {
  Command root("quillmet-vellumd");
  testing::InitdbRun run;
  testing::BuildTestTree(root, run);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(Execute(root, args, out, err), kExitSuccess);
  EXPECT_EQ(err.str(), "");
  // A completion request must only list candidates, so the initdb action must never run, even when
  // initdb is among the words.
  EXPECT_FALSE(run.ran);
  return out.str();
}

// One table row. `name` becomes the test name through the lambda passed to
// INSTANTIATE_TEST_SUITE_P, so it must be a valid gtest name (no spaces or dashes).
struct CandidatesCase {
  std::string name;
  std::vector<std::string> request;  // arguments after the program name
  std::string out;
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const CandidatesCase& c) { return os << c.name; }

class CandidatesTest : public ::testing::TestWithParam<CandidatesCase> {};

TEST_P(CandidatesTest, PrintsCandidatesAndDirective) { EXPECT_EQ(RunProgram(GetParam().request), GetParam().out); }

// The "--" makes the words after it positional arguments of the hidden command, so a word such as
// "--o" is the text being completed and not a flag of "__candidates". For example, ("x",
// {"initdb", "--o"}, ...) runs {"__candidates", "--", "initdb", "--o"}.
CandidatesCase Request(std::string name, std::vector<std::string> words, std::string out) {
  words.insert(words.begin(), {"__candidates", "--"});
  return {std::move(name), std::move(words), std::move(out)};
}

// The listing for an empty word at the root. Candidates without a description ("initdb") have no
// tab, and the hidden "__candidates" command is absent.
const std::string kRootCandidates =
    "completion\tgenerate the autocompletion script for the specified shell\n"
    "help\tHelp about any command\n"
    "initdb\n"
    ":nofiles\n";

// The last word is always the one being completed, and "" means a new word. NoWords shows that an
// absent word behaves like "". A flag that takes a value, whether separate, grouped after -h or
// attached with "=", yields ":files". "--help=t" stays ":nofiles" because help is a boolean flag.
// Once initdb's single argument is present, nothing more is offered.
INSTANTIATE_TEST_SUITE_P(
    Words, CandidatesTest,
    ::testing::Values(
        Request("CommandPrefix", {"in"}, "initdb\n:nofiles\n"),
        Request("AllCommands", {""}, kRootCandidates),
        Request("NoWords", {}, kRootCandidates),
        CandidatesCase{"WithoutDescriptions",
                       {"__candidates", "--no-descriptions", "--", ""},
                       "completion\nhelp\ninitdb\n:nofiles\n"},
        Request("HiddenNotOffered", {"__"}, ":nofiles\n"),
        Request("LongFlagPrefix", {"initdb", "--o"}, "--output\toutput database file\n:nofiles\n"),
        Request("AllFlags", {"initdb", "-"},
                "--help\thelp for initdb\n-h\thelp for initdb\n"
                "--output\toutput database file\n-o\toutput database file\n:nofiles\n"),
        Request("ShortFlagValue", {"initdb", "-o", ""}, ":files\n"),
        Request("LongFlagValue", {"initdb", "HEAD", "--output", "da"}, ":files\n"),
        Request("GroupedFlagValue", {"initdb", "-ho", ""}, ":files\n"),
        Request("AttachedLongFlagValue", {"initdb", "--output=da"}, ":files\n"),
        Request("AttachedBoolValue", {"initdb", "--help=t"}, ":nofiles\n"),
        Request("ExpectedArgument", {"initdb", "-o", "db", ""}, ":files\n"),
        Request("ArgumentsComplete", {"initdb", "HEAD", ""}, ":nofiles\n"),
        Request("DashAfterDoubleDash", {"initdb", "--", "-"}, ":files\n"),
        Request("Shells", {"completion", ""},
                "bash\tgenerate the autocompletion script for bash\n"
                "fish\tgenerate the autocompletion script for fish\n"
                "powershell\tgenerate the autocompletion script for powershell\n"
                "zsh\tgenerate the autocompletion script for zsh\n:nofiles\n"),
        Request("ShellFlag", {"completion", "fish", "--n"},
                "--no-descriptions\tdisable completion descriptions\n:nofiles\n"),
        Request("HelpTopic", {"help", "i"}, "initdb\n:nofiles\n"),
        Request("HelpSubTopic", {"help", "completion", "b"},
                "bash\tgenerate the autocompletion script for bash\n:nofiles\n"),
        Request("HelpBelowLeaf", {"help", "initdb", ""}, ":nofiles\n"),
        Request("UnknownCommand", {"foo", ""}, ":nofiles\n")),
    [](const auto& info) { return info.param.name; });

// Covers all four shells, each with and without descriptions, so eight scripts in total.
TEST(CompletionScriptTest, FillsEveryPlaceholder) {
  for (Shell shell : {Shell::kBash, Shell::kZsh, Shell::kFish, Shell::kPowerShell}) {
    for (bool descriptions : {true, false}) {
      const std::string script = CompletionScript(shell, "quillmet-vellumd", descriptions);
      for (const char* placeholder : {"@PROGRAM@", "@FUNCTION@", "@REQUEST@"}) {
        EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
      }
      // When descriptions are on, the script must not contain the "--no-descriptions" request;
      // when they are off, it must.
      EXPECT_EQ(script.find("__candidates --no-descriptions") == std::string::npos, descriptions);
    }
  }
}

// The test program under the name "quillmet-vellumd" in a bin directory,
// and a working directory holding alpha.db, beta.txt and sub/.
class ShellTest : public ::testing::Test {
 protected:
  // The binary is linked under the program's own name because the scripts invoke it by that name
  // through PATH. The files in work/ give file completion a known, fixed listing: alpha.db,
  // beta.txt and sub.
  void SetUp() override {
    root_ = dir_.path();
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "work" / "sub");
    fs::create_symlink(QUILLMET_CLI_TEST_PROGRAM, root_ / "bin" / "quillmet-vellumd");
    // Each stream is a temporary, so the file is written and closed before the next statement
    // runs.
    std::ofstream(root_ / "work" / "alpha.db").put('x');
    std::ofstream(root_ / "work" / "beta.txt").put('x');
  }

  // `command -v` exits with status 0 only when the shell finds the name on PATH.
  static bool Installed(const std::string& shell) {
    return std::system(("command -v " + shell + " >/dev/null 2>&1").c_str()) == 0;
  }

  // Saves `completion` (a completion script) and runs `test` with `shell` in
  // the working directory, the program on the search path. The test script
  // finds the completion script at $COMPLETION. Returns what it printed.
  std::string RunShell(const std::string& shell, const std::string& completion, const std::string& test) {
    std::ofstream(root_ / "completion") << completion;
    std::ofstream(root_ / "test") << test;
    // PATH and COMPLETION are set only for the shell being started. "2>&1" folds the shell's error
    // messages into the captured text, so any error makes the comparison fail and shows the
    // message.
    const std::string command = "cd '" + (root_ / "work").string() + "' && PATH='" + (root_ / "bin").string() +
                                "':\"$PATH\" COMPLETION='" + (root_ / "completion").string() + "' " + shell +
                                " '" + (root_ / "test").string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << shell;
      return "";
    }
    std::string output;
    char buffer[4096];
    // Reads until fread returns 0, at end of output or on error, so the whole output is captured
    // whatever its size.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    // pclose returns the shell's wait status, so a test script that exits nonzero fails here with
    // its output attached.
    EXPECT_EQ(pclose(pipe), 0) << output;
    return output;
  }

  // Holds the temporary directory that SetUp fills. root_ is only its path, copied in SetUp.
  quillmet::testing::TempDir dir_;
  fs::path root_;
};

TEST_F(ShellTest, BashCompletes) {
  if (!Installed("bash")) GTEST_SKIP() << "bash is not installed";
  // t() imitates bash's completion call. The words go into COMP_WORDS, and COMP_CWORD is the index
  // of the last word. The replies are sorted in the C locale and joined with '|', giving one
  // stable line per request. "complete -p" prints how the function was registered.
  const std::string test = R"(
source "$COMPLETION"
complete -p quillmet-vellumd
t() {
    COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMPREPLY=()
    _quillmet_vellumd
    local -a sorted=()
    ((${#COMPREPLY[@]})) && mapfile -t sorted < <(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
    local IFS='|'
    echo "${sorted[*]}"
}
t quillmet-vellumd in
t quillmet-vellumd initdb --o
t quillmet-vellumd initdb -o ''
t quillmet-vellumd initdb --output = b
t quillmet-vellumd ''
t quillmet-vellumd initdb HEAD ''
)";
  // A lone candidate appears without its description, while several show as "name  (description)".
  // For "--output = b", bash has split the "=" into its own word, and only beta.txt starts with
  // "b". The last request has no candidates, so it prints an empty line.
  EXPECT_EQ(RunShell("bash --norc", RunProgram({"completion", "bash"}), test),
            "complete -F _quillmet_vellumd quillmet-vellumd\n"
            "initdb\n"
            "--output\n"
            "alpha.db|beta.txt|sub\n"
            "beta.txt\n"
            "completion  (generate the autocompletion script for the specified shell)|"
            "help  (Help about any command)|initdb\n"
            "\n");
  EXPECT_EQ(RunShell("bash --norc", RunProgram({"completion", "bash", "--no-descriptions"}), test),
            "complete -F _quillmet_vellumd quillmet-vellumd\n"
            "initdb\n--output\nalpha.db|beta.txt|sub\nbeta.txt\ncompletion|help|initdb\n\n");
}

TEST_F(ShellTest, FishCompletes) {
  if (!Installed("fish")) GTEST_SKIP() << "fish is not installed";
  const std::string test = R"(
source $COMPLETION
complete -C 'quillmet-vellumd in'
complete -C 'quillmet-vellumd initdb --o'
complete -C 'quillmet-vellumd initdb -o '
complete -C 'quillmet-vellumd initdb --output=b'
)";
  // fish keeps the tab-separated description and adds "/" to the directory. The "--output=" prefix
  // is kept in front of the completed file name.
  EXPECT_EQ(RunShell("fish --no-config", RunProgram({"completion", "fish"}), test),
            "initdb\n"
            "--output\toutput database file\n"
            "alpha.db\nbeta.txt\nsub/\n"
            "--output=beta.txt\n");
}

// zsh completes only inside its line editor, so the completion system's
// functions are stood in for by ones that print what they are given.
TEST_F(ShellTest, ZshCompletes) {
  // The stubs print what they receive. _describe prints the array named by its fourth argument
  // (through the (@P) flag), _files prints the prefix already taken, and compset moves everything
  // up to and including "=" into IPREFIX. "zsh -n" only checks the script's syntax before it is
  // sourced.
  if (!Installed("zsh")) GTEST_SKIP() << "zsh is not installed";
  const std::string test = R"(
compdef() { print -r -- "compdef $*" }
_describe() { print -rl -- "${(@P)4}" }
_files() { print -r -- "files after '$IPREFIX'" }
compset() { IPREFIX=${PREFIX%%=*}= }
zsh -n "$COMPLETION" || print "syntax error"
source "$COMPLETION"
t() {
    words=("$@") CURRENT=$# PREFIX=${@[-1]} IPREFIX=
    _quillmet_vellumd
}
t quillmet-vellumd in
t quillmet-vellumd ''
t quillmet-vellumd initdb -o ''
t quillmet-vellumd initdb --output=b
)";
  // Descriptions appear as "name:description", the form _describe reads. The last request shows
  // that the "--output=" part was set aside before files were offered.
  EXPECT_EQ(RunShell("zsh -f", RunProgram({"completion", "zsh"}), test),
            "compdef _quillmet_vellumd quillmet-vellumd\n"
            "initdb\n"
            "completion:generate the autocompletion script for the specified shell\n"
            "help:Help about any command\n"
            "initdb\n"
            "files after ''\n"
            "files after '--output='\n");
}

}  // namespace
}  // namespace quillmet::cli
