// The initdb command: a structural snapshot of every Python file below the
// current directory, written to a new database file.
#pragma once

#include <string_view>

#include "cmd/quillmet-vellumd/platform/logger.h"

namespace quillmet::cmd {

// Snapshots the ".py" files below the current directory into the database at
// `dbPath` (the default location when empty), each record tagged with
// `treeish`. Progress and errors go to `log`. Returns the exit status: 0 when
// the run reaches its end (also when single files failed) and when the
// database path is already taken; 2 when the directories, the store or its
// metadata cannot be made.
int runInitDB(std::string_view treeish, std::string_view dbPath, platform::Logger& log);

}  // namespace quillmet::cmd
