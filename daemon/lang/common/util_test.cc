/*
 * Tests ReadLines on real files: how it splits text into lines, where it stops on an overlong
 * line, and the error text it gives for each kind of path it refuses. Texts rebuilds the lines
 * from the Joined text, so every case checks both views of one result. The error test also
 * compares the count of open descriptors before and after the calls.
 */
#include "daemon/lang/common/util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "daemon/lang/common/test_support.h"

namespace quillmet::common {
namespace {

using quillmet::testing::ScopedNoPermissionOverride;
using quillmet::testing::ScopedWatchdog;
using quillmet::testing::TempDir;
using LineList = std::vector<std::string>;

// Every line, cut out of the joined text; their number must be the count.
LineList Texts(const Lines& lines) {
  // An empty result has no Joined text worth splitting; without this return the loop would still
  // yield one empty string.
  if (lines.empty()) return {};
  LineList texts;
  std::string_view rest = lines.Joined();
  // Each line feed closes one line, and Joined puts none after the last, so the text left after
  // the loop is the last line: "a\n\nb" yields "a", "", "b".
  for (size_t lf; (lf = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(lf + 1)) {
    texts.emplace_back(rest.substr(0, lf));
  }
  texts.emplace_back(rest);
  EXPECT_EQ(texts.size(), lines.size());
  return texts;
}

std::string Long(size_t n) { return std::string(n, 'x'); }

// Lists /proc/self/fd, so this works only on Linux; only the difference between two calls is used.
long OpenDescriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
}

// Leaves a socket file at `path`.
void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zeroed, so a path shorter than sun_path keeps a terminating NUL after the copy.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  // Binding a Unix socket to a path creates the socket file, which stays after the descriptor is
  // closed.
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

class ReadLinesTest : public ::testing::Test {
 protected:
  // Every call rewrites the same f.py, so the cases of one test reuse one path.
  std::string Write(const std::string& content) {
    dir_.WriteFile("f.py", content);
    return dir_.Path("f.py");
  }

  TempDir dir_;
};

TEST_F(ReadLinesTest, SplitsAtLineFeeds) {
  struct Case {
    std::string content;
    LineList want;
  };
  // A CR is dropped only where it ends a line: "a\r\r\n" keeps one of its two, "a\rb" keeps its
  // inner one, and a CR at the end of the file goes too. A final line feed adds no empty line,
  // while "\n" alone is one empty line.
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\n\n", {"a", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\r\n", {"a\r"}},
      {"a\rb\r\nc\r", {"a\rb", "c"}},
      {"\r", {""}},
      {std::string("\xEF\xBB\xBFx\0y\t\f\n\xff", 10), {"\xEF\xBB\xBFx" + std::string(1, '\0') + "y\t\f", "\xff"}},
  };
  for (const Case& c : cases) {
    auto [lines, status] = ReadLines(Write(c.content));
    ASSERT_TRUE(status) << status.error().Text();
    EXPECT_EQ(Texts(lines), c.want) << ::testing::PrintToString(c.content);
    std::string joined;
    // Expected Joined text: the wanted lines with a line feed between each pair and none after the
    // last.
    for (size_t i = 0; i < c.want.size(); ++i) joined += (i > 0 ? "\n" : "") + c.want[i];
    EXPECT_EQ(lines.Joined(), joined);
  }
}

// The limit is 65535 bytes before the line feed, and a CR counts toward it although it is dropped
// afterward: 65534 x's plus CR pass, 65535 plus CR fail. Lines before the overlong one are still
// returned alongside the error.
TEST_F(ReadLinesTest, LineLengthLimit) {
  // A prefix line long enough to grow the buffer, so the long line starts in
  // its middle and must be moved to the front.
  const std::string prefix = Long(5000);
  struct Case {
    std::string name;
    std::string content;
    LineList want;
    bool tooLong;
  };
  const Case cases[] = {
      {"first, terminated", Long(65535) + "\nb", {Long(65535), "b"}, false},
      {"first, terminated, too long", Long(65536) + "\nb", {}, true},
      {"CR counts", Long(65534) + "\r\n", {Long(65534)}, false},
      {"CR counts, too long", Long(65535) + "\r\n", {}, true},
      {"middle", prefix + "\n" + Long(65535) + "\nb\n", {prefix, Long(65535), "b"}, false},
      {"middle, too long", prefix + "\n" + Long(65536) + "\nb\n", {prefix}, true},
      {"last, terminated", "a\n" + Long(65535) + "\n", {"a", Long(65535)}, false},
      {"last, unterminated", "a\n" + Long(65535), {"a", Long(65535)}, false},
      {"last, unterminated, too long", "a\n" + Long(65536), {"a"}, true},
      {"only, unterminated", Long(65535), {Long(65535)}, false},
      {"only, unterminated, too long", Long(65536), {}, true},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.content);
    auto [lines, status] = ReadLines(path);
    EXPECT_EQ(Texts(lines), c.want) << c.name;
    if (c.tooLong) {
      ASSERT_FALSE(status) << c.name;
      EXPECT_EQ(status.error().Text(), "read " + path + ": line too long") << c.name;
    } else {
      EXPECT_TRUE(status) << c.name;
    }
  }
}

TEST_F(ReadLinesTest, ErrorsNameTheStepAndPath) {
  const std::string directory = dir_.Path("x.py");
  std::filesystem::create_directory(directory);
  const std::string missing = dir_.Path("missing.py");
  const std::string withNul = std::string("a\0b.py", 6);
  const std::string tooLong = Write(Long(70000));
  const std::string fifo = dir_.Path("fifo.py");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketFile = dir_.Path("socket.py");
  MakeSocket(socketFile);
  const std::string deviceLink = dir_.Path("device.py");
  std::filesystem::create_symlink("/dev/zero", deviceLink);
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {directory, "read " + directory + ": is a directory"},
      {missing, "open " + missing + ": no such file or directory"},
      {withNul, "open " + withNul + ": invalid argument"},
      {tooLong, "read " + tooLong + ": line too long"},
      {fifo, "open " + fifo + ": not a regular file"},
      {socketFile, "open " + socketFile + ": not a regular file"},
      {deviceLink, "open " + deviceLink + ": not a regular file"},
      {"/dev/null", "open /dev/null: not a regular file"},
  };
  const long before = OpenDescriptors();
  // Opening a FIFO that no one writes to can wait for ever.
  ScopedWatchdog watchdog(60);
  // Every refusal gives no lines; a directory fails at the read step, while FIFOs, sockets, device
  // links and a name with a NUL byte fail at open.
  for (const Case& c : cases) {
    auto [lines, status] = ReadLines(c.path);
    ASSERT_FALSE(status) << c.path;
    EXPECT_EQ(status.error().Text(), c.error);
    EXPECT_TRUE(lines.empty());
  }
  EXPECT_EQ(OpenDescriptors(), before) << "a file was left open";
}

TEST_F(ReadLinesTest, PermissionDenied) {
  const std::string path = Write("x\n");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  ScopedNoPermissionOverride no_override;
  // A process that ignores permission bits, such as one running as root, can still open the file;
  // the error cannot be observed then, so the test is skipped.
  if (const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); probe >= 0) {
    ::close(probe);
    GTEST_SKIP() << "permission bits do not stop this process from reading a file";
  }
  auto [lines, status] = ReadLines(path);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Text(), "open " + path + ": permission denied");
}

}  // namespace
}  // namespace quillmet::common
