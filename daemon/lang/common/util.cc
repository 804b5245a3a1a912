#include "daemon/lang/common/util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "daemon/lang/common/file_descriptor.h"
#include "daemon/lang/common/oserror.h"

namespace quillmet::common {
namespace {

constexpr size_t kInitialBufferSize = 4096;
// Room for the longest line and its line feed.
constexpr size_t kMaxBufferSize = kMaxLineLength + 1;

void appendLine(Lines& lines, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  lines.Append(line);
}

// Reads into `buffer`, retrying reads that a signal interrupted. Returns the
// byte count, 0 at the end of the file, or -1 with errno set.
ssize_t readSome(int fd, std::span<char> buffer) {
  ssize_t n;
  do {
    n = ::read(fd, buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  return n;
}

// The buffer holds the file's unreturned bytes in [start, end). It grows only
// when a line does not fit, and the unreturned bytes are moved to its front
// first, so the length limit applies to one line wherever it starts.
Status splitLines(int fd, const std::string& path, Lines& lines) {
  std::vector<char> buffer(kInitialBufferSize);
  size_t start = 0;
  size_t end = 0;
  for (;;) {
    std::string_view pending(buffer.data() + start, end - start);
    for (size_t lf; (lf = pending.find('\n')) != std::string_view::npos; pending.remove_prefix(lf + 1)) {
      appendLine(lines, pending.substr(0, lf));
      start += lf + 1;
    }
    if (end == buffer.size()) {
      if (start > 0) {
        std::memmove(buffer.data(), buffer.data() + start, end - start);
        end -= start;
        start = 0;
      } else if (buffer.size() >= kMaxBufferSize) {
        return std::unexpected(OsError("read", path, "line too long"));
      } else {
        buffer.resize(std::min(buffer.size() * 2, kMaxBufferSize));
      }
    }
    const ssize_t n = readSome(fd, std::span(buffer).subspan(end));
    if (n < 0) return std::unexpected(OsError("read", path, errno));
    if (n == 0) {
      if (start < end) appendLine(lines, std::string_view(buffer.data() + start, end - start));
      return {};
    }
    end += static_cast<size_t>(n);
  }
}

constexpr std::string_view kNotRegular = "not a regular file";

// A FIFO or a device may never reach its end, and a socket cannot be read at
// all. A directory passes, so that its first read fails with "is a directory".
bool isReadableKind(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

// Opens `path` for reading if it names a regular file or a directory, and
// fills `info` from the open file. The kind is looked up before the open,
// since opening a FIFO waits for a writer and opening a device can act on it,
// and again on the descriptor, in case the entry was replaced in between: for
// that case O_NONBLOCK keeps the open from waiting and O_NOCTTY keeps a
// terminal from becoming the controlling one. O_NONBLOCK changes nothing for
// the regular files and directories that are read.
Result<FileDescriptor> openSource(const std::string& path, struct stat& info) {
  // open() takes a C string: a NUL byte would silently name another file.
  if (path.find('\0') != std::string::npos) return std::unexpected(OsError("open", path, EINVAL));
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(OsError("open", path, errno));
  if (!isReadableKind(info.st_mode)) return std::unexpected(OsError("open", path, kNotRegular));
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return std::unexpected(OsError("open", path, errno));
  if (::fstat(file.get(), &info) != 0) return std::unexpected(OsError("open", path, errno));
  if (!isReadableKind(info.st_mode)) return std::unexpected(OsError("open", path, kNotRegular));
  return file;
}

}  // namespace

ReadLinesResult ReadLines(const std::string& path) {
  ReadLinesResult result;
  struct stat info;
  const Result<FileDescriptor> file = openSource(path, info);
  if (!file) {
    result.status = std::unexpected(file.error());
    return result;
  }
  // The text is at most the file's size: lines lose bytes, never gain any.
  if (S_ISREG(info.st_mode)) result.lines.Reserve(static_cast<size_t>(info.st_size));
  result.status = splitLines(file->get(), path, result.lines);
  return result;
}

}  // namespace quillmet::common
