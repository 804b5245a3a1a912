#include "cmd/quillmet-vellumd/cli/quote.h"

#include <cstddef>
#include <optional>

namespace quillmet::cli {

namespace {

struct Rune {
  char32_t value;
  std::size_t size;  // bytes taken from the text
};

// The character that the UTF-8 sequence at the front of `text` encodes, or
// nothing when it is not valid UTF-8 (overlong forms and surrogates included).
std::optional<Rune> DecodeRune(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return Rune{lead, 1};
  std::size_t size = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    size = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < size) return std::nullopt;
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return Rune{value, size};
}

// Controls, and the blanks and format characters that show as nothing or as
// an ordinary blank, which would hide what was really typed.
bool IsInvisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
         (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF;
}

void AppendHex(std::string& out, std::string_view prefix, char32_t value, int digits) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  out.append(prefix);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

// Appends character `c`, whose UTF-8 form is `bytes`, escaped for a literal
// delimited by `quote`.
void AppendEscaped(std::string& out, char32_t c, std::string_view bytes, char quote) {
  if (c == static_cast<char32_t>(quote) || c == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(c));
    return;
  }
  if (!IsInvisible(c)) {
    out.append(bytes);
    return;
  }
  switch (c) {
    case '\a': out.append("\\a"); return;
    case '\b': out.append("\\b"); return;
    case '\f': out.append("\\f"); return;
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    case '\v': out.append("\\v"); return;
    default: break;
  }
  if (c < 0x80) {
    AppendHex(out, "\\x", c, 2);
  } else if (c < 0x10000) {
    AppendHex(out, "\\u", c, 4);
  } else {
    AppendHex(out, "\\U", c, 8);
  }
}

bool CanBackquote(std::string_view text) {
  while (!text.empty()) {
    std::optional<Rune> rune = DecodeRune(text);
    if (!rune || rune->value == '`' || rune->value == 0xFEFF || rune->value == 0x7F ||
        (rune->value < 0x20 && rune->value != '\t')) {
      return false;
    }
    text.remove_prefix(rune->size);
  }
  return true;
}

}  // namespace

std::string QuoteString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    std::optional<Rune> rune = DecodeRune(text);
    if (rune) {
      AppendEscaped(out, rune->value, text.substr(0, rune->size), '"');
      text.remove_prefix(rune->size);
    } else {
      AppendHex(out, "\\x", static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
    }
  }
  return out.append("\"");
}

std::string QuoteLetter(char letter) {
  const auto c = static_cast<unsigned char>(letter);
  // A byte past ASCII stands for the code point of the same value.
  const std::string bytes = c < 0x80 ? std::string(1, letter)
                                     : std::string{static_cast<char>(0xC0 | (c >> 6)),
                                                   static_cast<char>(0x80 | (c & 0x3F))};
  std::string out = "'";
  AppendEscaped(out, c, bytes, '\'');
  return out.append("'");
}

std::string QuoteWords(std::span<const std::string> words) {
  std::string out = "[";
  for (const std::string& word : words) {
    if (out.size() > 1) out.push_back(' ');
    out.append(CanBackquote(word) ? "`" + word + "`" : QuoteString(word));
  }
  return out.append("]");
}

}  // namespace quillmet::cli
