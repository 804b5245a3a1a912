// Reading source files as lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "daemon/lang/common/error.h"

namespace quillmet::common {

// The longest line ReadLines accepts, in bytes before its line feed: the
// line and its line feed must fit the largest read buffer.
inline constexpr size_t kMaxLineLength = 65535;

struct ReadLinesResult {
  // On failure, the lines read before it.
  std::vector<std::string> lines;
  Status status;
};

// Reads the file at `path` and cuts its bytes at every line feed. A carriage
// return just before a line feed, or at the end of an unterminated last line,
// is dropped; no other byte is touched. An empty file has no lines, and a
// final line feed does not start another line.
//
// Errors read "open PATH: reason" or "read PATH: reason", with the system's
// reason in lower case ("no such file or directory", "is a directory"). A
// FIFO, socket or device, also one reached through a symbolic link, fails
// with "open PATH: not a regular file" without waiting for data. A line
// longer than kMaxLineLength fails with "read PATH: line too long".
ReadLinesResult ReadLines(const std::string& path);

}  // namespace quillmet::common
