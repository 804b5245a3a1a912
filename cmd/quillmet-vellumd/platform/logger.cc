#include "cmd/quillmet-vellumd/platform/logger.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

namespace quillmet::platform {
namespace {

std::string VFormat(const char* format, va_list args) {
  va_list sizing;
  va_copy(sizing, args);
  int size = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size), '\0');
  // vsnprintf writes a terminating NUL; std::string keeps room for one past size().
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

}  // namespace

std::tm LocalNow() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

Logger::Logger(std::ostream& out, TimeSource now) : out_(out), now_(std::move(now)) {}

void Logger::Print(std::string_view message) {
  std::tm t = now_();
  char prefix[64];
  size_t n = std::strftime(prefix, sizeof prefix, "%Y/%m/%d %H:%M:%S ", &t);
  std::string line(prefix, n);
  line.append(message);
  if (line.back() != '\n') line.push_back('\n');
  // One write per line, so lines from one message are never split.
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.flush();
}

void Logger::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = VFormat(format, args);
  va_end(args);
  Print(message);
}

}  // namespace quillmet::platform
