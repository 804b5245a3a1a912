#include "daemon/lang/common/util.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>
#include <system_error>

namespace quillmet::common {
namespace {

constexpr size_t kInitialBufferSize = 4096;
// Room for the longest line and its line feed.
constexpr size_t kMaxBufferSize = kMaxLineLength + 1;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // Nothing was written, so a failed close loses nothing.
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }

 private:
  int fd_;
};

// The C library's message for `err` in lower case, as error texts read here
// ("No such file or directory" becomes "no such file or directory"); an
// acronym at the start ("RPC ...") stays as it is.
std::string systemReason(int err) {
  std::string text = std::error_code(err, std::generic_category()).message();
  const auto isUpper = [&](size_t i) { return std::isupper(static_cast<unsigned char>(text[i])) != 0; };
  if (text.size() >= 2 && isUpper(0) && !isUpper(1)) text[0] = static_cast<char>(std::tolower(text[0]));
  return text;
}

std::unexpected<Error> pathError(std::string_view op, const std::string& path, std::string_view reason) {
  std::string text;
  text.append(op).append(" ").append(path).append(": ").append(reason);
  return Fail(std::move(text));
}

void appendLine(std::vector<std::string>& lines, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  lines.emplace_back(line);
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
Status splitLines(int fd, const std::string& path, std::vector<std::string>& lines) {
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
        return pathError("read", path, "line too long");
      } else {
        buffer.resize(std::min(buffer.size() * 2, kMaxBufferSize));
      }
    }
    const ssize_t n = readSome(fd, std::span(buffer).subspan(end));
    if (n < 0) return pathError("read", path, systemReason(errno));
    if (n == 0) {
      if (start < end) appendLine(lines, std::string_view(buffer.data() + start, end - start));
      return {};
    }
    end += static_cast<size_t>(n);
  }
}

}  // namespace

ReadLinesResult ReadLines(const std::string& path) {
  ReadLinesResult result;
  // open() takes a C string: a NUL byte would silently name another file.
  if (path.find('\0') != std::string::npos) {
    result.status = pathError("open", path, systemReason(EINVAL));
    return result;
  }
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    result.status = pathError("open", path, systemReason(errno));
    return result;
  }
  result.status = splitLines(file.get(), path, result.lines);
  return result;
}

}  // namespace quillmet::common
