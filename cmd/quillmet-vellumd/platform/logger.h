// Time-stamped log lines.
//
// Every message becomes one line on the logger's stream, prefixed with the
// local date and time as "YYYY/MM/DD HH:MM:SS ". A line feed is added only
// when the message does not already end with one, so messages that carry their
// own "\n" are not followed by an empty line.
//
// There is no process-wide logger: `main` owns one and hands it on by
// reference. A logger is used by one thread at a time.
#pragma once

#include <ctime>
#include <functional>
#include <ostream>
#include <string_view>

namespace quillmet::platform {

// The current local calendar time.
std::tm LocalNow();

class Logger {
 public:
  // Where the time of each line comes from; tests pass a fixed one.
  using TimeSource = std::function<std::tm()>;

  explicit Logger(std::ostream& out, TimeSource now = LocalNow);

  // Logs `message` as it stands.
  void Print(std::string_view message);

  // Logs the printf-style expansion of `format`.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::ostream& out_;
  TimeSource now_;
};

}  // namespace quillmet::platform
