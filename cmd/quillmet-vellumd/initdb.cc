#include "cmd/quillmet-vellumd/initdb.h"

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "cmd/quillmet-vellumd/cli/exit_status.h"
#include "cmd/quillmet-vellumd/location.h"
#include "cmd/quillmet-vellumd/platform/filepath.h"
#include "cmd/quillmet-vellumd/platform/filesystem.h"
#include "cmd/quillmet-vellumd/platform/walk.h"
#include "daemon/lang/common/storage.h"
#include "daemon/lang/common/structs.h"
#include "daemon/lang/python/parsing.h"

namespace quillmet::cmd {

namespace {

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

}  // namespace

int runInitDB(std::string_view treeish, std::string_view dbPath, platform::Logger& log) {
  std::string path = dbPath.empty() ? platform::Join(dbDirectory(log), "quillmet.1of1.fg")
                                    : std::string(dbPath);
  log.Print("Writing database to " + path);

  if (!platform::ReportedAbsent(path)) {
    log.Print("Database already exists, exiting");
    return cli::kExitSuccess;
  }

  // Without SHA-1 no record could be stored, and calcChecksum ends the run.
  // Finding that out before anything is created leaves nothing behind that
  // the next run would refuse as an existing database.
  (void)common::calcChecksum({});

  if (Status made = platform::MakeDirectories(platform::ParentDirectory(path)); !made) {
    log.Printf("Error creating cache directory: %s", made.error().Text().c_str());
    return cli::kExitFailure;
  }

  Result<common::DB> db = common::NewDB(path);
  if (!db) {
    log.Printf("Error connecting to database: %s\n", db.error().Text().c_str());
    return cli::kExitFailure;
  }
  if (Status added = db->AddMetaData("created_at", utcNow()); !added) {
    log.Printf("unable to add metadata: %s", added.error().Text().c_str());
    return cli::kExitFailure;
  }

  std::vector<std::string> filesToIngest = collectPythonFiles(log);

  // A clock that cannot be set, so that the time taken never runs backwards.
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& file : filesToIngest) {
    if (Status parsed = python::ParsePythonFile(file, *db, treeish); !parsed) {
      log.Print(parsed.error().Text());
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  log.Printf("Took %.3fs to parse %d files\n", took.count(), static_cast<int>(filesToIngest.size()));
  return cli::kExitSuccess;
}

}  // namespace quillmet::cmd
