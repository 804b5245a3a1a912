// The program as a user meets it: command lines, help and error texts, log
// lines, exit statuses, and what lands on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/quillmet-vellumd/cli/expected_help.h"
#include "daemon/lang/common/test_support.h"
#include "tests/sandbox.h"

namespace quillmet::e2e {
namespace {

namespace fs = std::filesystem;
using quillmet::testing::Query;
using quillmet::testing::Rows;

using quillmet::cli::testing::kInitdbHelp;
using quillmet::cli::testing::kRootHelp;

// A usage error prints the message, then the usage text of the command at fault, on stderr;
// root-level flag errors pass kRootHelp.
std::string UsageError(const std::string& message, const std::string& usage = kInitdbHelp) {
  return "Error: " + message + "\n" + usage + "\n";
}

std::string UnknownCommand(const std::string& word, const std::string& suggestions) {
  // The suggestion block appears only when there is something to suggest; each suggestion is a
  // tab-indented line, as in "\tinitdb\n".
  std::string tail = suggestions.empty() ? "" : "\n\nDid you mean this?\n" + suggestions;
  return "Error: unknown command \"" + word + "\" for \"quillmet-vellumd\"" + tail +
         "\nRun 'quillmet-vellumd --help' for usage.\n";
}

// The log of a run that stores into `db` and reaches its end.
std::string CompleteRun(const std::string& db, int files) {
  // The two lines a run that reaches its end logs: the database path as given or derived, then the
  // number of files handed to the parser, which also counts files that failed to load.
  return "TIME Writing database to " + db + "\nTIME Took N.NNNs to parse " + std::to_string(files) +
         " files\n";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct CliCase {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

// Help and rejected command lines end before any work: nothing is logged and
// nothing is created.
void ExpectCommandLine(const std::vector<CliCase>& cases) {
  // A fresh Sandbox per case, so leftovers from one case cannot hide what another created.
  for (const CliCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Sandbox box;
    Outcome got = box.Run(c.args);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.status, c.status);
    EXPECT_TRUE(Entries(box.work()).empty());
    EXPECT_TRUE(Entries(box.home()).empty());
  }
}

TEST(CommandLine, HelpTexts) {
  // A bare command, -h, --help and help all print the root help with status 0. Once -h is given,
  // extra positional arguments do not matter, and an unknown help topic still exits 0 but writes
  // to stderr.
  ExpectCommandLine({
      {{}, 0, kRootHelp, ""},
      {{"-h"}, 0, kRootHelp, ""},
      {{"--help"}, 0, kRootHelp, ""},
      {{"help"}, 0, kRootHelp, ""},
      {{"initdb", "-h"}, 0, kInitdbHelp, ""},
      {{"initdb", "--help"}, 0, kInitdbHelp, ""},
      {{"help", "initdb"}, 0, kInitdbHelp, ""},
      {{"initdb", "-h", "a", "b"}, 0, kInitdbHelp, ""},
      {{"help", "zzz"}, 0, "", "Unknown help topic [`zzz`]\n" + kRootHelp},
  });
}

TEST(CommandLine, UsageErrors) {
  // Every rejected command line exits with status 2 and writes nothing to stdout.
  ExpectCommandLine({
      {{"initdb"}, 2, "", UsageError("accepts 1 arg(s), received 0")},
      {{"initdb", "a", "b"}, 2, "", UsageError("accepts 1 arg(s), received 2")},
      {{"initdb", "--x", "T"}, 2, "", UsageError("unknown flag: --x")},
      {{"initdb", "-x", "T"}, 2, "", UsageError("unknown shorthand flag: 'x' in -x")},
      {{"initdb", "T", "--output"}, 2, "", UsageError("flag needs an argument: --output")},
      {{"initdb", "T", "-o"}, 2, "", UsageError("flag needs an argument: 'o' in -o")},
      {{"initdb", "---x", "T"}, 2, "", UsageError("bad flag syntax: ---x")},
      {{"initdb", "--=x", "T"}, 2, "", UsageError("bad flag syntax: --=x")},
      // A help flag does not excuse a bad one.
      {{"initdb", "-h", "--x"}, 2, "", UsageError("unknown flag: --x")},
      {{"--x"}, 2, "", UsageError("unknown flag: --x", kRootHelp)},
  });
}

TEST(CommandLine, UnknownCommands) {
  // Suggestions come for a near miss ("initd"), a different case ("INITDB") and a prefix ("comp");
  // a word with no match gets none.
  ExpectCommandLine({
      {{"initd", "T"}, 2, "", UnknownCommand("initd", "\tinitdb\n")},
      {{"INITDB", "T"}, 2, "", UnknownCommand("INITDB", "\tinitdb\n")},
      {{"comp"}, 2, "", UnknownCommand("comp", "\tcompletion\n")},
      {{"zzz"}, 2, "", UnknownCommand("zzz", "")},
  });
}

TEST(Initdb, FlagForms) {
  struct Case {
    std::vector<std::string> args;
    std::string treeish;
  };
  // The last output flag wins: first.db is never created, as only a.py and x.db remain. "--" lets
  // a treeish begin with a dash, a lone "-" is taken as the treeish itself, flags may follow the
  // treeish, and an empty treeish is stored as empty.
  const std::vector<Case> cases = {
      {{"initdb", "-o", "x.db", "T"}, "T"},
      {{"initdb", "-ox.db", "T"}, "T"},
      {{"initdb", "-o=x.db", "T"}, "T"},
      {{"initdb", "--output", "x.db", "T"}, "T"},
      {{"initdb", "--output=x.db", "T"}, "T"},
      {{"initdb", "-o", "first.db", "--output", "x.db", "T"}, "T"},
      {{"initdb", "-o", "x.db", "--", "-T"}, "-T"},
      {{"initdb", "-o", "x.db", "-"}, "-"},
      {{"initdb", "T", "-o", "x.db"}, "T"},
      {{"initdb", "-o", "x.db", ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Sandbox box;
    box.WriteFile("a.py", "def f():\n    pass\n");
    Outcome got = box.Run(c.args);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, CompleteRun("x.db", 1));
    EXPECT_EQ(Entries(box.work()), (std::vector<std::string>{"a.py", "x.db"}));
    EXPECT_EQ(Query(box.Work("x.db"), "SELECT DISTINCT treeish FROM ast_nodes"), (Rows{{c.treeish}}));
  }
}

TEST(Initdb, TakenPathIsLeftAlone) {
  Sandbox box;
  box.WriteFile("taken.db", "keep");
  box.WriteFile("notes.txt", "keep");
  fs::create_directory(box.Work("taken"));
  // An existing file, an existing directory, a path below a regular file and an absolute path to
  // an existing file all count as taken: the run exits 0 after two log lines and changes nothing.
  for (const std::string& path :
       std::vector<std::string>{"taken.db", "taken", "notes.txt/x.db", box.Work("taken.db")}) {
    SCOPED_TRACE(path);
    Outcome got = box.Run({"initdb", "-o", path, "T"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "TIME Writing database to " + path + "\nTIME Database already exists, exiting\n");
    EXPECT_EQ(Entries(box.work()), (std::vector<std::string>{"notes.txt", "taken", "taken.db"}));
    EXPECT_EQ(ReadFile(box.Work("taken.db")), "keep");
    EXPECT_EQ(ReadFile(box.Work("notes.txt")), "keep");
    EXPECT_TRUE(fs::is_empty(box.Work("taken")));
  }
}

// Sets the process umask for its lifetime and restores the previous one on destruction; copying is
// deleted, so the restore happens once.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

TEST(Initdb, MissingDirectoriesAreCreatedUnderTheUmask) {
  Sandbox box;
  fs::create_directory(box.Work("a"));
  // The lambda ends the mask's scope right after the run, so the test's later file operations run
  // under the usual umask.
  Outcome got = [&box] {
    ScopedUmask mask(007);  // inherited by the program
    return box.Run({"initdb", "-o", "a/b/c/x.db", "T"});
  }();
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, CompleteRun("a/b/c/x.db", 0));
  EXPECT_TRUE(fs::is_regular_file(box.Work("a/b/c/x.db")));
  for (const char* dir : {"a/b", "a/b/c"}) {
    // Under a umask of 007 both new directories get 0770, with nothing for others. The tree holds
    // no Python file, so the count is 0.
    EXPECT_EQ(fs::status(box.Work(dir)).permissions(), fs::perms(0770)) << dir;
  }
}

TEST(Initdb, SetupFailuresEndWithStatus2) {
  Sandbox box;
  fs::create_symlink("nowhere", box.Work("dangling"));

  // mkdir on the dangling link fails with "file exists", since the link's name is taken though its
  // target is missing; setup failures exit with status 2.
  Outcome got = box.Run({"initdb", "-o", "dangling/sub/x.db", "T"});
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.err,
            "TIME Writing database to dangling/sub/x.db\n"
            "TIME Error creating cache directory: mkdir dangling: file exists\n");

  // A directory cannot be opened as a database; the directory made for it
  // stays, and a second run finds the path taken.
  got = box.Run({"initdb", "-o", "fresh/", "T"});
  EXPECT_EQ(got.status, 2);
  // The trailing slash makes the run create fresh as a directory and then fail to open it as a
  // database.
  EXPECT_EQ(got.err,
            "TIME Writing database to fresh/\n"
            "TIME Error connecting to database: unable to set pragma: unable to open database file\n");
  EXPECT_TRUE(fs::is_directory(box.Work("fresh")));
  got = box.Run({"initdb", "-o", "fresh/", "T"});
  // The directory left behind now counts as taken, so the second run ends at once with status 0.
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "TIME Writing database to fresh/\nTIME Database already exists, exiting\n");
}

// Seconds between `rfc3339` (whole seconds, UTC) and now.
long SecondsFromNow(const std::string& rfc3339) {
  std::tm t{};
  // An unparseable time gives LONG_MAX, so the bound checked by the caller fails rather than
  // passing by chance.
  if (strptime(rfc3339.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t) == nullptr) return LONG_MAX;
  // timegm reads the fields as UTC whatever TZ says; the absolute difference lets either time be
  // the later one.
  return std::labs(static_cast<long>(timegm(&t) - std::time(nullptr)));
}

TEST(Initdb, EmptyTreeGivesTablesAndCreationTime) {
  Sandbox box;
  box.WriteFile("README.txt", "no python here\n");
  // Far from UTC, so that a local time in the database would show.
  box.SetEnv("TZ", "QMT-5");
  Outcome got = box.Run({"initdb", "-o", "snap.db", "T"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, CompleteRun("snap.db", 0));

  const std::string db = box.Work("snap.db");
  EXPECT_EQ(Query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (Rows{{"ast_nodes"}, {"coverage"}, {"file"}, {"meta"}, {"test_dependencies"}}));
  EXPECT_EQ(Query(db, "SELECT (SELECT count(*) FROM ast_nodes), (SELECT count(*) FROM file)"),
            (Rows{{"0", "0"}}));
  Rows meta = Query(db, "SELECT key, value FROM meta");
  ASSERT_EQ(meta.size(), 1u);
  EXPECT_EQ(meta[0][0], "created_at");
  EXPECT_TRUE(std::regex_match(meta[0][1], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << meta[0][1];
  // With TZ five hours from UTC, a local time stored as if it were UTC would be off by 18000
  // seconds, far past the 600 allowed.
  EXPECT_LE(SecondsFromNow(meta[0][1]), 600) << meta[0][1];
}

TEST(Initdb, FailingFilesAreLoggedAndSkipped) {
  Sandbox box;
  box.WriteFile("big.py", "#" + std::string(65535, 'x') + "\n");   // 65536 bytes before the line feed
  box.WriteFile("edge.py", "#" + std::string(65534, 'x') + "\n");  // the longest line allowed
  box.WriteFile("pkg.py/inner.py", "x = 1\n");
  // A FIFO no one writes to, and a device that never ends.
  ASSERT_EQ(::mkfifo(box.Work("fifo.py").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", box.Work("zero.py").c_str()), 0);
  quillmet::testing::ScopedWatchdog watchdog(60);
  Outcome got = box.Run({"initdb", "-o", "snap.db", "T"});
  EXPECT_EQ(got.status, 0);
  // Failures are logged in path order with their step and path, and the run still exits 0. The
  // count of 6 covers big.py, edge.py, fifo.py, the directory pkg.py, pkg.py/inner.py and zero.py,
  // failures included.
  EXPECT_EQ(got.err,
            "TIME Writing database to snap.db\n"
            "TIME error loading file: read big.py: line too long\n"
            "TIME error loading file: open fifo.py: not a regular file\n"
            "TIME error loading file: read pkg.py: is a directory\n"
            "TIME error loading file: open zero.py: not a regular file\n"
            "TIME Took N.NNNs to parse 6 files\n");
  // A file that cannot be read leaves no row and takes no id.
  EXPECT_EQ(Query(box.Work("snap.db"), "SELECT id, file FROM file ORDER BY id"),
            (Rows{{"1", "edge.py"}, {"2", "pkg.py/inner.py"}}));
}

// Without SHA-1 no file could get a right checksum: the run ends before it
// creates anything.
TEST(Initdb, DigestFailureEndsTheRun) {
  Sandbox box;
  box.WriteFile("a.py", "x = 1\n");
  // Only OpenSSL's "null" provider, which implements no algorithm.
  const std::string config = box.home() + "/openssl.cnf";
  std::ofstream(config) << "openssl_conf = init\n"
                           "[init]\nproviders = provider_list\n"
                           "[provider_list]\nnull = null_provider\n"
                           "[null_provider]\nactivate = 1\n";
  box.SetEnv("OPENSSL_CONF", config);
  Outcome got = box.Run({"initdb", "-o", "snap.db", "T"});
  EXPECT_EQ(got.status, 2);
  // The digest error is written under the program's name rather than as a log line, and it ends
  // the run with status 2 before the database file exists.
  EXPECT_EQ(got.err, "TIME Writing database to snap.db\nquillmet-vellumd: SHA-1 digest failed: unsupported\n");
  EXPECT_FALSE(std::filesystem::exists(box.Work("snap.db")));
}

TEST(Initdb, WalkOrderAndWhatIsCollected) {
  Sandbox box;
  box.WriteFile("a.py", "import os\n\ndef f():\n    return 1\n");
  box.WriteFile("b/c.py", "x = 1\n");
  box.WriteFile("b.py", "x = 2\n");
  box.WriteFile("Z.py", "x = 3\n");
  box.WriteFile("X.PY", "x = 4\n");
  box.WriteFile(".hidden/h.py", "x = 5\n");
  fs::create_symlink("a.py", box.Work("link.py"));
  fs::create_directory_symlink("b", box.Work("linked"));
  Outcome got = box.Run({"initdb", "-o", "snap.db", "T"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, CompleteRun("snap.db", 6));

  const std::string db = box.Work("snap.db");
  // Ids follow the walk, which visits entries in byte order within each directory: ".hidden" <
  // "Z.py" < "a.py", and directory "b" is entered before "b.py". The hidden directory is walked,
  // X.PY is not collected and the directory link "linked" is not followed, leaving six files.
  EXPECT_EQ(Query(db, "SELECT id, file FROM file ORDER BY id"),
            (Rows{{"1", ".hidden/h.py"}, {"2", "Z.py"}, {"3", "a.py"}, {"4", "b/c.py"}, {"5", "b.py"},
                  {"6", "link.py"}}));
  // The link is read through: its records are those of its target.
  const std::string records =
      "SELECT name, start_line, end_line, checksum FROM ast_nodes "
      "WHERE node_type != 'file' AND file_id = ";
  const Rows target = Query(db, records + "3 ORDER BY rowid");
  // The target's two records are its import and f; the query leaves out the file record.
  EXPECT_EQ(target.size(), 2u);
  EXPECT_EQ(Query(db, records + "6 ORDER BY rowid"), target);
}

// Nests `levels` directories called `name` below `top`, one level at a time,
// so that no path longer than the system allows is ever handed to it.
void MakeDeepChain(const std::string& top, int levels, const std::string& name) {
  // Each level is created and opened relative to the descriptor of the one above, so only single
  // names are passed to mkdirat and openat.
  int dir = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  // If openat fails, dir turns negative, the loop stops and the assertion after it reports the
  // failure.
  for (int i = 0; i < levels && dir >= 0; ++i) {
    ASSERT_EQ(::mkdirat(dir, name.c_str(), 0777), 0);
    const int below = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    dir = below;
  }
  ASSERT_GE(dir, 0);
  ::close(dir);
}

TEST(Initdb, WalkErrorEndsTheWalkButNotTheRun) {
  Sandbox box;
  box.WriteFile("a.py", "x = 1\n");
  box.WriteFile("z.py", "x = 2\n");
  // The 21st level's path passes the system's limit of 4096 bytes.
  const std::string name(200, 'd');
  fs::create_directory(box.Work("deep"));
  MakeDeepChain(box.Work("deep"), 21, name);
  std::string unreachable = "deep";
  // Relative to the work directory, "deep" plus 20 levels of "/" and 200 bytes is 4 + 20 × 201 =
  // 4024 bytes; the 21st level makes it 4225.
  for (int i = 0; i < 21; ++i) unreachable += "/" + name;

  Outcome got = box.Run({"initdb", "-o", "snap.db", "T"});
  EXPECT_EQ(got.status, 0);
  // The walk stops at the first error: z.py, which sorts after deep, is never reached, only a.py
  // is parsed, and the run still exits 0 after logging the lstat error.
  EXPECT_EQ(got.err,
            "TIME Writing database to snap.db\n"
            "TIME lstat " + unreachable + ": file name too long\n"
            "TIME Took N.NNNs to parse 1 files\n");
  EXPECT_EQ(Query(box.Work("snap.db"), "SELECT id, file FROM file"), (Rows{{"1", "a.py"}}));
}

TEST(Initdb, DefaultLocation) {
  struct Case {
    std::string name;
    std::string origin;  // none when empty
    std::vector<std::string> args;
    bool empty_home;
    std::string warning;
    std::string folder;  // organisation/project
  };
  const std::string no_origin =
      "TIME Unable to get git organziation and project, defaulting to \"unknown\", \"unknown\": "
      "no remote named \"origin\" found\n";
  const std::string widgets = "git@example.com:acme/widgets.git";
  // The default path is home's
  // .cache/quillmet/python/snapshots/<organisation>/<project>/process/latest/quillmet.1of1.fg,
  // with both parts taken from the origin remote's URL. An empty -o acts as no -o; with no origin
  // both parts become "unknown" after a warning; with HOME empty the path stays relative, so the
  // file lands in the work directory.
  const std::vector<Case> cases = {
      {"origin", widgets, {"initdb", "T"}, false, "", "acme/widgets"},
      {"empty output", widgets, {"initdb", "-o", "", "T"}, false, "", "acme/widgets"},
      {"no origin", "", {"initdb", "T"}, false, no_origin, "unknown/unknown"},
      {"empty HOME", "", {"initdb", "T"}, true, no_origin, "unknown/unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.Git({"init", "-q"});
    if (!c.origin.empty()) box.Git({"remote", "add", "origin", c.origin});
    if (c.empty_home) box.SetEnv("HOME", "");
    Outcome got = box.Run(c.args);

    const std::string relative =
        ".cache/quillmet/python/snapshots/" + c.folder + "/process/latest/quillmet.1of1.fg";
    const std::string logged = c.empty_home ? relative : box.home() + "/" + relative;
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, c.warning + CompleteRun(logged, 0));
    EXPECT_TRUE(fs::is_regular_file(c.empty_home ? box.Work(relative) : logged));
  }
}

// An escaped NUL byte in the remote's URL reaches the default path. No file
// system call can name that path, so the run must not create anything at a
// shorter one: the path counts as taken.
TEST(Initdb, DefaultPathWithNulByteIsLeftAlone) {
  Sandbox box;
  box.Git({"init", "-q"});
  box.Git({"remote", "add", "origin", "https://example.com/acme%00x/widgets.git"});
  Outcome got = box.Run({"initdb", "T"});
  const std::string path = box.home() + "/.cache/quillmet/python/snapshots/acme" + std::string("\0x", 2) +
                           "/widgets/process/latest/quillmet.1of1.fg";
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "TIME Writing database to " + path + "\nTIME Database already exists, exiting\n");
  // Nothing is created under home, not even .cache, and the run exits 0 as if the database
  // existed.
  EXPECT_TRUE(Entries(box.home()).empty());
}

}  // namespace
}  // namespace quillmet::e2e
