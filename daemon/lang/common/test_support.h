// Helpers shared by the tests: a scratch directory, running from another
// directory, meeting permission bits as root, a bound on calls that could
// block, and a way to look into a database file on a connection of the
// test's own.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillmet::testing {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmet-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }

  // The path of `name` below the directory.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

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

// Kills the test process if it is still running after `seconds`: a call that
// blocks fails the test instead of hanging the run.
class ScopedWatchdog {
 public:
  explicit ScopedWatchdog(unsigned seconds) { ::alarm(seconds); }
  ~ScopedWatchdog() { ::alarm(0); }
  ScopedWatchdog(const ScopedWatchdog&) = delete;
  ScopedWatchdog& operator=(const ScopedWatchdog&) = delete;
};

// Takes the permission-override capabilities out of this thread's effective
// set, so that a test running as root meets permission bits like anyone else.
// They stay permitted and come back at the end.
class ScopedNoPermissionOverride {
 public:
  ScopedNoPermissionOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~ScopedNoPermissionOverride() {
    if (active_) syscall(SYS_capset, &header_, saved_);
  }
  ScopedNoPermissionOverride(const ScopedNoPermissionOverride&) = delete;
  ScopedNoPermissionOverride& operator=(const ScopedNoPermissionOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

using Rows = std::vector<std::vector<std::string>>;

// Every row of `sql`, each column as its text ("NULL" for NULL). Wrap a
// column in quote() to see its type as well: 'text', 42, NULL.
inline Rows Query(const std::string& file, const std::string& sql) {
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "open " << file << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  }
  while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      row.push_back(text == nullptr ? "NULL" : std::string(text, sqlite3_column_bytes(stmt, i)));
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

}  // namespace quillmet::testing
