// The program's exit statuses, shared by the command-line layer and the
// commands' actions.
#pragma once

namespace quillmet::cli {

inline constexpr int kExitSuccess = 0;
// A command line that cannot be run ends like a command that fails.
inline constexpr int kExitFailure = 2;

}  // namespace quillmet::cli
