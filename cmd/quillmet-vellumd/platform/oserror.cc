/*
 * Builds error texts of the form "operation subject: reason" from an errno value, with the reason
 * in lower case.
 */
#include "cmd/quillmet-vellumd/platform/oserror.h"

#include <algorithm>
#include <system_error>

namespace quillmet::platform {

std::string ErrnoText(int err) {
  std::string text = std::generic_category().message(err);
  // Only ASCII capitals change, so "Permission denied" becomes "permission denied"; every other
  // byte passes through as it is.
  std::ranges::transform(text, text.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return text;
}

Error OsError(std::string_view operation, std::string_view subject, int err) {
  std::string text;
  text.append(operation).append(" ").append(subject).append(": ").append(ErrnoText(err));
  return Error(std::move(text));
}

}  // namespace quillmet::platform
