// The default place of the snapshot database.
//
// Without an output path the database goes below the user's cache directory,
// into a folder named after the organisation and the project of the git
// remote "origin": HOME/.cache/quillmet/python/snapshots/ORG/PROJECT/process/latest.
// ORG and PROJECT are cut out of the path of origin's fetch URL, which must
// have exactly three "/"-separated pieces, as "/acme/widgets.git" does; the
// project ends at its first ".".
#pragma once

#include <string>
#include <string_view>

#include "cmd/quillmet-vellumd/git/client.h"
#include "cmd/quillmet-vellumd/platform/logger.h"
#include "daemon/lang/common/error.h"

namespace quillmet::cmd {

struct PathParts {
  std::string organisation;
  std::string project;
};

// Asks git, set up with `git`, for the fetch URL of the remote "origin" and
// takes the organisation and the project from its path.
Result<PathParts> gitPathParts(const git::Options& git = {});

// The default database directory below `home`. It never fails: when git
// cannot tell the organisation and the project, a warning is logged and
// "unknown" stands in for both.
std::string dbDirectory(platform::Logger& logger, std::string_view home, const git::Options& git);

// The same for this process: HOME from its environment (unset reads as
// empty) and git run in its current directory.
std::string dbDirectory(platform::Logger& logger);

}  // namespace quillmet::cmd
