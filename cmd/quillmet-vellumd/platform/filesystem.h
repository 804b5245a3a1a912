// Looking up and making paths on the file system: whether a path is free to
// be created, and creating the directories on the way to it.
#pragma once

#include <string>

#include "daemon/lang/common/error.h"

namespace quillmet::platform {

// Whether looking up `path` (following links) finds nothing there. Only such
// a path is free to create: one that cannot be looked into may well be taken.
// A NUL byte would cut the system's view of the path short and make every
// later call act on another file, so a path holding one is never absent.
bool ReportedAbsent(const std::string& path);

// Creates `dir` and every missing ancestor with mode 0777 (less the umask).
// A directory that is already there counts as made. An error names the
// directory that could not be made: "mkdir a/b: permission denied".
Status MakeDirectories(const std::string& dir);

}  // namespace quillmet::platform
