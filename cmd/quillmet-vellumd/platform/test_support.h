// Helpers for tests: a temporary directory, running from another directory,
// and a fixed log time.
#pragma once

#include <ctime>
#include <string_view>

#include "daemon/lang/common/test_support.h"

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

using quillmet::testing::ScopedChdir;
using quillmet::testing::ScopedNoPermissionOverride;
using quillmet::testing::TempDir;

}  // namespace quillmet::platform::testing
