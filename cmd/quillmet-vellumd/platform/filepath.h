// Lexical path handling: joining and cleaning "/"-separated paths without
// looking at the file system.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace quillmet::platform {

// The shortest path naming the same file as `path` by lexical rules alone:
//   - a run of "/" becomes one;
//   - a "." element is removed;
//   - a ".." element removes the element before it; at the start of an
//     absolute path it is dropped, at the start of a relative path it stays;
//   - no "/" remains at the end, except for the root "/" itself.
// An empty result becomes ".".
std::string Clean(std::string_view path);

// The directory part of `path`: everything up to its last "/", cleaned, so
// "a/b/" gives "a/b" and "/x" gives "/"; "." when there is no "/".
std::string ParentDirectory(std::string_view path);

// The non-empty `pieces` joined with "/" and cleaned; "" when every piece is
// empty.
std::string JoinPieces(std::span<const std::string_view> pieces);

template <typename... Pieces>
std::string Join(const Pieces&... pieces) {
  const std::array<std::string_view, sizeof...(Pieces)> views{std::string_view(pieces)...};
  return JoinPieces(views);
}

}  // namespace quillmet::platform
