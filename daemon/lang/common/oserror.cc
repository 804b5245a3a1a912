/*
 * Builds Error values for failed system calls that read "operation subject: reason", where the
 * reason is either given text or the generic-category message for an errno value, lower-cased to
 * match other causes.
 */
#include "daemon/lang/common/oserror.h"

#include <algorithm>
#include <system_error>

namespace quillmet::common {

namespace {

// The C library's description of `err`, in lower case.
std::string ErrnoText(int err) {
  std::string text = std::generic_category().message(err);
  // Only the ASCII capitals A to Z are lowered; going through unsigned char leaves bytes above 127
  // unchanged.
  std::ranges::transform(text, text.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return text;
}

}  // namespace

Error OsError(std::string_view operation, std::string_view subject, std::string_view reason) {
  std::string text;
  text.append(operation).append(" ").append(subject).append(": ").append(reason);
  return Error(std::move(text));
}

Error OsError(std::string_view operation, std::string_view subject, int err) {
  return OsError(operation, subject, ErrnoText(err));
}

}  // namespace quillmet::common
