// Error values.
//
// Operations that can fail return Result<T> (or Status when there is nothing
// else to return). The error is plain text: each layer that passes an error on
// puts a short lower-case context and ": " in front of the cause, so the final
// text reads from the outermost operation down to the root cause, as in
// "unable to store AST nodes: failed to insert AST record: UNIQUE constraint failed: ...".
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace quillmet {

class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// An error holding `text` as it stands.
inline std::unexpected<Error> Fail(std::string text) {
  return std::unexpected(Error(std::move(text)));
}

// An error reading "context: cause".
inline std::unexpected<Error> Wrap(std::string_view context, const Error& cause) {
  std::string text;
  text.reserve(context.size() + 2 + cause.Text().size());
  text.append(context).append(": ").append(cause.Text());
  return std::unexpected(Error(std::move(text)));
}

}  // namespace quillmet
