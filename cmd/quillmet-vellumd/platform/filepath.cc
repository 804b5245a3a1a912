/*
 * Lexical path functions. Clean does the real work; ParentDirectory and JoinPieces cut or glue
 * text and then pass it to Clean.
 */
#include "cmd/quillmet-vellumd/platform/filepath.h"

#include <vector>

#include "cmd/quillmet-vellumd/platform/split.h"

namespace quillmet::platform {

std::string Clean(std::string_view path) {
  const bool rooted = path.starts_with('/');
  std::vector<std::string_view> kept;
  // Elements of `kept` before this index are ".." that nothing can cancel.
  size_t fixed = 0;
  for (std::string_view element : Split(path, '/')) {
    if (element.empty() || element == ".") continue;
    if (element != "..") {
      kept.push_back(element);
    } else if (kept.size() > fixed) {
      kept.pop_back();
    } else if (!rooted) {
      kept.push_back(element);
      fixed = kept.size();
    }
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(kept[i]);
  }
  return out.empty() ? "." : out;
}

std::string ParentDirectory(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The "/" is kept so that "/x" cleans to "/" rather than to ".".
  return Clean(path.substr(0, slash + 1));
}

std::string JoinPieces(std::span<const std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (!joined.empty()) joined.push_back('/');
    joined.append(piece);
  }
  // An all-empty join stays "" instead of becoming Clean's ".".
  return joined.empty() ? joined : Clean(joined);
}

}  // namespace quillmet::platform
