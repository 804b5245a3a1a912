// Quoting of user input inside messages.
//
// Words that a user typed are echoed back quoted and escaped, so that blanks,
// control characters, invisible characters and broken UTF-8 stay visible in
// an error line.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillmet::cli {

// `text` in double quotes: " and \ escaped with a backslash, \a \b \f \n \r
// \t \v for those controls, \xNN for other control bytes and bytes that are
// not valid UTF-8, \uNNNN or \UNNNNNNNN for invisible characters.
std::string QuoteString(std::string_view text);

// One byte in single quotes, escaped like QuoteString (with ' instead of "
// escaped); a byte of 0x80 or above stands for the character U+0080..U+00FF.
std::string QuoteLetter(char letter);

// The words in square brackets, separated by blanks, each in back quotes, or
// quoted as by QuoteString when back quotes cannot hold it (it contains a back
// quote, a control character other than tab, U+FEFF or broken UTF-8).
std::string QuoteWords(std::span<const std::string> words);

}  // namespace quillmet::cli
