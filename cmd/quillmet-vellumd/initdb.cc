#include "cmd/quillmet-vellumd/initdb.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "cmd/quillmet-vellumd/location.h"
#include "cmd/quillmet-vellumd/platform/filepath.h"
#include "cmd/quillmet-vellumd/platform/walk.h"
#include "daemon/lang/common/oserror.h"
#include "daemon/lang/common/storage.h"
#include "daemon/lang/python/parsing.h"

namespace quillmet::cmd {

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 2;

// The directory part of `path`: everything before its last "/", cleaned; "."
// for a bare file name.
std::string parentDirectory(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return platform::Clean(path.substr(0, slash + 1));
}

// Whether looking up `path` (following links) finds nothing there. Only such
// a path is ours to create. A NUL byte, which a decoded remote URL can put
// into the default path, would cut the system's view of the path short and
// make every later call act on another file, so such a path is never absent.
bool reportedAbsent(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Creates `dir` and every missing ancestor with mode 0777 (less the umask).
// A directory that is already there counts as made.
Status makeDirectories(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(common::OsError("mkdir", dir, ENOTDIR));
  }
  std::string parent = parentDirectory(dir);
  if (parent != dir) {
    if (Status made = makeDirectories(parent); !made) return made;
  }
  if (::mkdir(dir.c_str(), 0777) != 0) {
    int err = errno;
    // Made meanwhile, or a name like "a/.." that only exists once its parent does.
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return std::unexpected(common::OsError("mkdir", dir, err));
  }
  return {};
}

// The current time in UTC as RFC 3339 with whole seconds: 2021-11-04T17:04:20Z.
std::string utcNow() {
  std::time_t now = std::time(nullptr);
  std::tm utc;
  gmtime_r(&now, &utc);
  char text[sizeof "-2147483648-12-31T23:59:59Z"];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Every path below "." whose last three bytes are ".py", whatever kind of
// entry it names, in walk order. A walk error ends the collection; what was
// collected until then is kept.
std::vector<std::string> collectPythonFiles(platform::Logger& log) {
  std::vector<std::string> filesToIngest;
  Status walked = platform::Walk(".", [&filesToIngest](const platform::Visit& visit) -> Status {
    if (visit.error) return std::unexpected(*visit.error);
    if (visit.path.ends_with(".py")) filesToIngest.emplace_back(visit.path);
    return {};
  });
  if (!walked) log.Print(walked.error().Text());
  return filesToIngest;
}

int64_t wallClockNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int runInitDB(std::string_view treeish, std::string_view dbPath, platform::Logger& log) {
  std::string path = dbPath.empty() ? platform::Join(dbDirectory(log), "quillmet.1of1.fg")
                                    : std::string(dbPath);
  log.Print("Writing database to " + path);

  if (!reportedAbsent(path)) {
    log.Print("Database already exists, exiting");
    return kExitSuccess;
  }

  if (Status made = makeDirectories(parentDirectory(path)); !made) {
    log.Printf("Error creating cache directory: %s", made.error().Text().c_str());
    return kExitFailure;
  }

  Result<common::DB> db = common::NewDB(path);
  if (!db) {
    log.Printf("Error connecting to database: %s\n", db.error().Text().c_str());
    return kExitFailure;
  }
  if (Status added = db->AddMetaData("created_at", utcNow()); !added) {
    log.Printf("unable to add metadata: %s", added.error().Text().c_str());
    return kExitFailure;
  }

  std::vector<std::string> filesToIngest = collectPythonFiles(log);

  int64_t start = wallClockNanos();
  for (const std::string& file : filesToIngest) {
    if (Status parsed = python::ParsePythonFile(file, *db, treeish); !parsed) {
      log.Print(parsed.error().Text());
    }
  }
  int64_t end = wallClockNanos();
  log.Printf("Took %.3fs to parse %d files\n", static_cast<double>(end - start) / 1e9,
             static_cast<int>(filesToIngest.size()));
  return kExitSuccess;
}

}  // namespace quillmet::cmd
