// Helpers for tests: a temporary directory removed with everything in it at
// the end of the test, a way to write files into it, and a fixed log time.
#pragma once

#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmet::platform::testing {

// A time source for loggers under test, and the prefix it gives each line.
inline std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2021 - 1900;
  t.tm_mon = 10;  // November
  t.tm_mday = 4;
  t.tm_hour = 7;
  t.tm_min = 4;
  t.tm_sec = 20;
  return t;
}
inline constexpr std::string_view kFixedTimePrefix = "2021/11/04 07:04:20 ";

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmet-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  // Writes `content` to the file at `relative` below the directory, creating
  // the missing directories on the way.
  void WriteFile(std::string_view relative, std::string_view content) const {
    std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

 private:
  std::string path_;
};

// Runs the test from `dir`, and goes back where it was at the end.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedChdir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace quillmet::platform::testing
