// Cutting a text into the pieces between its separators.
#pragma once

#include <string_view>
#include <vector>

namespace quillmet::platform {

// The pieces of `text` between occurrences of `separator`, in order, as views
// into `text`. Empty pieces are kept, so there is always one piece more than
// there are separators: "" gives {""}, "a::b" gives {"a", "", "b"} and "a:"
// gives {"a", ""}. Callers that want no empty pieces skip them.
std::vector<std::string_view> Split(std::string_view text, char separator);

}  // namespace quillmet::platform
