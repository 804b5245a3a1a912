/*
 * Checks the three quoting functions against tables of input and expected text, labelling each
 * failure with the expected text.
 */
#include "cmd/quillmet-vellumd/cli/quote.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillmet::cli {
namespace {

TEST(QuoteStringTest, EscapesWhatWouldHideOrBreakTheText) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"initdb", R"("initdb")"},
      {"", R"("")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82\""},
      {"\xc2\x85|\xc2\xa0|\xe2\x80\x8b|\xef\xbb\xbf", R"("\u0085|\u00a0|\u200b|\ufeff")"},
      {"\xff|\xc3|\xc0\xaf|\xed\xa0\x80", R"("\xff|\xc3|\xc0\xaf|\xed\xa0\x80")"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteString(c.text), c.quoted) << c.quoted;
}

TEST(QuoteLetterTest, QuotesOneByteAsACharacter) {
  const struct {
    char letter;
    std::string quoted;
  } cases[] = {
      {'x', "'x'"}, {'\'', R"('\'')"}, {'"', R"('"')"}, {'\\', R"('\\')"},
      {'\0', R"('\x00')"}, {'\n', R"('\n')"}, {'\xe9', "'\xc3\xa9'"}, {'\x85', R"('\u0085')"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteLetter(c.letter), c.quoted) << c.quoted;
}

TEST(QuoteWordsTest, BackQuotesWhatBackQuotesCanHold) {
  const struct {
    std::vector<std::string> words;
    std::string quoted;
  } cases[] = {
      {{}, "[]"},
      {{"foo", "bar"}, "[`foo` `bar`]"},
      {{"", "a\tb", "caf\xc3\xa9"}, "[`` `a\tb` `caf\xc3\xa9`]"},
      {{"a`b", "x\n", "\xff", "\xef\xbb\xbf"}, R"(["a`b" "x\n" "\xff" "\ufeff"])"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteWords(c.words), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace quillmet::cli
