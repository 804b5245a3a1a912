// Reading source files as lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include "daemon/lang/common/error.h"

namespace quillmet::common {

// The longest line ReadLines accepts, in bytes before its line feed: the
// line and its line feed must fit the largest read buffer.
inline constexpr size_t kMaxLineLength = 65535;

// The lines of one file, each an owned copy of its bytes. They are kept as
// one text in which every line but the last is followed by a line feed: the
// lines joined, which is what a parser reads, with no copy per line. No line
// holds a line feed, so the text and the count of lines give every line.
class Lines {
 public:
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // The lines joined by line feeds, with none after the last.
  std::string_view Joined() const { return text_; }
  std::string TakeJoined() && {
    count_ = 0;
    return std::move(text_);
  }

  // Makes room for `bytes` bytes of text.
  void Reserve(size_t bytes) { text_.reserve(bytes); }

  // Adds `line`, which holds no line feed, after the last line.
  void Append(std::string_view line) {
    if (count_ > 0) text_.push_back('\n');
    text_.append(line);
    ++count_;
  }

 private:
  std::string text_;
  size_t count_ = 0;
};

struct ReadLinesResult {
  // On failure, the lines read before it.
  Lines lines;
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
