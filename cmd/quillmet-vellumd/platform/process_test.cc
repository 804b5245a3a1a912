/*
 * Tests running a child program, finding executables and looking up environment values. Most cases
 * run /bin/sh -c with a script that produces chosen output, exit codes, signals or large writes.
 * Others check start failures, the SIGCHLD setting around Run, and the directory and environment
 * given to the child. The rest check the PATH search order, the skipping of relative entries, and
 * lookup by whole variable name.
 */
#include "cmd/quillmet-vellumd/platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "cmd/quillmet-vellumd/platform/test_support.h"

namespace quillmet::platform {
namespace {

// The environment and directory stay empty, so the child gets no variables and runs in our
// directory. args[0] is "sh" because args is the whole vector.
Command Shell(std::string script) {
  Command command;
  command.program = "/bin/sh";
  command.args = {"sh", "-c", std::move(script)};
  return command;
}

TEST(RunTest, CollectsBothStreamsAndTheExitStatus) {
  // exit 3 makes the wait status report a normal exit with code 3. Succeeded rejects it, and
  // StatusText prints "exit status 3".
  auto done = platform::Run(Shell("printf out; printf err >&2; exit 3"));
  ASSERT_TRUE(done) << done.error().Text();
  EXPECT_EQ(done->out, "out");
  EXPECT_EQ(done->err, "err");
  EXPECT_FALSE(done->Succeeded());
  EXPECT_EQ(done->StatusText(), "exit status 3");
}

TEST(RunTest, ReportsASignal) {
  // $$ is the shell's own pid, so the shell kills itself with SIGKILL and the status carries
  // signal 9 instead of an exit code.
  auto done = platform::Run(Shell("kill -9 $$"));
  ASSERT_TRUE(done) << done.error().Text();
  EXPECT_FALSE(done->Succeeded());
  EXPECT_EQ(done->StatusText(), "signal 9");
}

// More than a pipe holds on both streams: reading one stream to its end
// before the other would leave the child and us waiting on each other.
// A parent may start us with SIGCHLD ignored; the child's status must still
// be read, and the setting be left as it was.
TEST(RunTest, ReadsTheStatusWhenChildSignalsAreIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  // One call installs SIG_IGN and saves the previous setting, so that setting can be put back
  // below.
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
  auto failed = platform::Run(Shell("exit 3"));
  auto succeeded = platform::Run(Shell("true"));
  struct sigaction after {};
  // Restoring also reads back the setting in force after both runs, which shows whether Run left
  // the ignore in place.
  sigaction(SIGCHLD, &saved, &after);

  ASSERT_TRUE(failed) << failed.error().Text();
  EXPECT_EQ(failed->StatusText(), "exit status 3");
  ASSERT_TRUE(succeeded) << succeeded.error().Text();
  EXPECT_TRUE(succeeded->Succeeded());
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST(RunTest, DrainsLargeOutputOnBothStreams) {
  auto done =
      platform::Run(Shell("head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero; head -c 5 /dev/zero >&2"));
  ASSERT_TRUE(done) << done.error().Text();
  EXPECT_TRUE(done->Succeeded());
  EXPECT_EQ(done->out.size(), 300000u);
  EXPECT_EQ(done->err.size(), 300005u);
}

TEST(RunTest, UsesGivenDirectoryAndEnvironmentOnly) {
  testing::TempDir dir;
  Command command = Shell("pwd; echo \"$X|$HOME\"; cat");
  command.directory = dir.path();
  // HOME is not passed on, so "$HOME" expands to nothing and the line reads "1|". cat reads
  // /dev/null and adds nothing.
  command.environment = {"X=1"};
  auto done = platform::Run(command);
  ASSERT_TRUE(done) << done.error().Text();
  // pwd reports the resolved directory, so the expected text uses the canonical form of the
  // temporary path, which may sit behind a link.
  std::string real = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(done->out, real + "\n1|\n");
}

TEST(RunTest, StartFailuresAreErrors) {
  Command missing_program;
  missing_program.program = "/nonexistent/prog";
  missing_program.args = {"prog"};
  auto missing = platform::Run(missing_program);
  ASSERT_FALSE(missing);
  // posix_spawn's error number becomes the start error, with its reason in lower case.
  EXPECT_EQ(missing.error().Text(), "start /nonexistent/prog: no such file or directory");

  Command bad_dir = Shell("true");
  bad_dir.directory = "/nonexistent";
  auto in_missing_dir = platform::Run(bad_dir);
  ASSERT_FALSE(in_missing_dir);
  // The missing working directory makes the spawn itself fail, and the message names the program,
  // not the directory.
  EXPECT_EQ(in_missing_dir.error().Text(), "start /bin/sh: no such file or directory");
}

TEST(FindExecutableTest, SearchesAbsoluteDirectoriesInOrder) {
  testing::TempDir dir;
  dir.WriteFile("plain/tool", "");  // not executable: skipped
  dir.WriteFile("bin/tool", "");
  chmod((dir.path() + "/bin/tool").c_str(), 0755);

  // /nonexistent has no file, and plain/tool lacks execute bits. In bin/ the trailing slash does
  // not appear in the result, which is dir/bin/tool.
  auto found = FindExecutable("tool", "/nonexistent:" + dir.path() + "/plain:" + dir.path() + "/bin/");
  ASSERT_TRUE(found) << found.error().Text();
  EXPECT_EQ(*found, dir.path() + "/bin/tool");

  // An empty search path, a relative entry and a missing directory all end in the same not-found
  // error.
  for (std::string_view path : {"", "plain", "/nonexistent"}) {
    auto none = FindExecutable("tool", path);
    ASSERT_FALSE(none) << path;
    EXPECT_EQ(none.error().Text(), "executable file \"tool\" not found in PATH");
  }
}

// The current directory is a checkout: a program there must not be picked
// up through an unset PATH or an empty or relative entry.
TEST(FindExecutableTest, NeverSearchesTheCurrentDirectory) {
  testing::TempDir dir;
  dir.WriteFile("bin/tool", "");
  chmod((dir.path() + "/bin/tool").c_str(), 0755);
  // Running from inside bin means any empty or relative entry would name the directory that holds
  // tool.
  testing::ScopedChdir cd(dir.path() + "/bin");

  // ":" splits into two empty pieces, and "/nonexistent:" and ":/nonexistent" each add one empty
  // piece to an absolute one. Every empty or relative piece is skipped.
  for (std::string_view path : {"", ":", ".", "../bin", "/nonexistent:", ":/nonexistent"}) {
    EXPECT_FALSE(FindExecutable("tool", path)) << path;
  }
}

TEST(LookupEnvTest, MatchesWholeNames) {
  // PATHX starts with PATH, but its '=' is not at the name's end. The second PATH shows that the
  // first match wins.
  const std::vector<std::string> env = {"PATHX=no", "PATH=/bin", "EMPTY=", "PATH=/later"};
  EXPECT_EQ(LookupEnv(env, "PATH"), "/bin");
  EXPECT_EQ(LookupEnv(env, "EMPTY"), "");
  // PAT is never followed by '=', so it counts as unset. Its empty result looks the same as that
  // of EMPTY, which is set to nothing.
  EXPECT_EQ(LookupEnv(env, "PAT"), "");
}

}  // namespace
}  // namespace quillmet::platform
