/*
 * Checks log line shapes using the fixed time source. It covers the timestamp prefix, a final line
 * feed added only when missing, printf expansion, and the stamp that the default clock source
 * produces.
 */
#include "cmd/quillmet-vellumd/platform/logger.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "cmd/quillmet-vellumd/platform/test_support.h"

namespace quillmet::platform {
namespace {

using testing::FixedTime;

TEST(LoggerTest, PrefixesTimeAndEndsEachMessageWithOneLineFeed) {
  // An empty message ends in the prefix's trailing space, so "\n" is added. A message ending in
  // "\n\n" keeps both, because an existing line feed is never doubled or trimmed.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Writing database to /x", "2021/11/04 07:04:20 Writing database to /x\n"},
      {"Error connecting to database: busy\n", "2021/11/04 07:04:20 Error connecting to database: busy\n"},
      {"", "2021/11/04 07:04:20 \n"},
      {"two\nlines", "2021/11/04 07:04:20 two\nlines\n"},
      {"ends with blank line\n\n", "2021/11/04 07:04:20 ends with blank line\n\n"},
  };
  for (const auto& [message, want] : cases) {
    std::ostringstream out;
    Logger logger(out, FixedTime);
    logger.Print(message);
    EXPECT_EQ(out.str(), want);
  }
}

TEST(LoggerTest, PrintfFormats) {
  std::ostringstream out;
  Logger logger(out, FixedTime);
  logger.Printf("Took %.3fs to parse %d files\n", 0.0, 0);
  // The message is longer than the 64-byte prefix buffer. It comes through whole because VFormat
  // sizes the string with a first vsnprintf pass.
  logger.Printf("%s", std::string(300, 'x').c_str());
  EXPECT_EQ(out.str(), "2021/11/04 07:04:20 Took 0.000s to parse 0 files\n2021/11/04 07:04:20 " +
                           std::string(300, 'x') + "\n");
}

TEST(LoggerTest, DefaultTimeSourceUsesTheClock) {
  std::ostringstream out;
  Logger logger(out);
  logger.Print("hello");
  // Only the shape is checked, since the real clock's value changes between runs.
  EXPECT_TRUE(std::regex_match(out.str(), std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d hello\n)")))
      << out.str();
}

}  // namespace
}  // namespace quillmet::platform
