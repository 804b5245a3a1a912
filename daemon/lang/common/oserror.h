// Error texts for failed system calls.
//
// Reasons are the C library's descriptions of errno values in lower case
// ("no such file or directory"), so that they read like every other cause in
// an error chain.
#pragma once

#include <string>
#include <string_view>

#include "daemon/lang/common/error.h"

namespace quillmet::common {

// An error reading "operation subject: reason", as in "open b: permission denied".
// The second form takes the reason from the errno value `err`.
Error OsError(std::string_view operation, std::string_view subject, std::string_view reason);
Error OsError(std::string_view operation, std::string_view subject, int err);

}  // namespace quillmet::common
