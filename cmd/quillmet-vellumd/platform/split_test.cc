/*
 * A table test of Split over empty text, single pieces, doubled, leading and trailing separators,
 * and NUL as the separator.
 */
#include "cmd/quillmet-vellumd/platform/split.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quillmet::platform {
namespace {

using namespace std::string_view_literals;

struct SplitCase {
  std::string_view text;
  char separator;
  std::vector<std::string_view> want;
};

TEST(SplitTest, EveryPieceBetweenSeparatorsEmptyOnesIncluded) {
  const SplitCase cases[] = {
      {"", ':', {""}},
      {"a", ':', {"a"}},
      {"a:b", ':', {"a", "b"}},
      {"a::b", ':', {"a", "", "b"}},
      {":a:", ':', {"", "a", ""}},
      {":", ':', {"", ""}},
      {"k\0v\nw\0"sv, '\0', {"k", "v\nw", ""}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(Split(c.text, c.separator), c.want) << "text: " << ::testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace quillmet::platform
