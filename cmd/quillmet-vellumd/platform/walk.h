// A recursive walk of a directory tree.
//
// The walk visits the root first, then the tree depth-first in pre-order, each
// directory's entries in byte-wise order of their names. Entries are examined
// with lstat, so a symbolic link is an entry of its own and never descended
// into. Hidden entries are walked like any other. Each path is the parent's
// path joined with the entry's name and cleaned: below the root "." the paths
// read "a.py", "b/c.py", with no "./" in front.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/lang/common/error.h"

namespace quillmet::platform {

// What lstat told about an entry.
struct EntryInfo {
  bool is_directory = false;
};

// One visit. A directory is visited after its list of names has been read.
// `error` is set when the entry's status could not be taken (then `info` is
// absent) or, for a directory, when its list of names could not be read.
struct Visit {
  std::string_view path;
  std::optional<EntryInfo> info;
  std::optional<Error> error;
};

// A visitor's error ends the whole walk, which then returns it. A visitor that
// returns success for a visit with an error lets the walk go on past that
// entry (a directory whose names could not be read is not entered).
using Visitor = std::function<Status(const Visit& visit)>;

Status Walk(std::string_view root, const Visitor& visit);

}  // namespace quillmet::platform
