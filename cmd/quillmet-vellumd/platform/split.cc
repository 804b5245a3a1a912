/*
 * Cuts a text at every separator and keeps the empty pieces.
 */
#include "cmd/quillmet-vellumd/platform/split.h"

namespace quillmet::platform {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  // The <= lets a trailing separator give a final empty piece. For "a:", pos reaches 2, equal to
  // the size, so "" is pushed before pos becomes 3.
  while (pos <= text.size()) {
    size_t end = text.find(separator, pos);
    if (end == std::string_view::npos) end = text.size();
    pieces.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return pieces;
}

}  // namespace quillmet::platform
