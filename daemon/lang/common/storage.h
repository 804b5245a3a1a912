// The snapshot store: the database file that holds one structural snapshot of
// a code base, the record it stores, and the handle that writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "daemon/lang/common/error.h"
#include "daemon/lang/common/sqldb.h"

namespace quillmet::common {

// One stored record: a source file, an import, or a definition.
struct ASTNode {
  std::string Name;
  std::string File;  // the source file's relative path; stored as its file id
  std::string Path;  // the record's key
  int64_t StartLine = 0;  // 1-based; -1 in the file record
  int64_t EndLine = 0;    // 1-based and inclusive: the line the text ends on; -1 in the file record
  std::string Checksum;   // the SHA-1 of the record's text as 40 lower-case hex digits
  std::string ParentPath;
  uint32_t ChildCount = 0;  // syntax children, anonymous ones (keywords, punctuation) included
  std::string Type;
  bool Dirty = false;
};

class DB;

// Opens the database file at `file` and creates its tables. Fails on a file
// that already holds them.
Result<DB> NewDB(std::string file);

// The store handle, kept for the whole run.
class DB {
 public:
  DB(DB&&) noexcept = default;
  DB& operator=(DB&&) noexcept = default;

  // Stores one key/value row in `meta`; a key already present fails.
  Status AddMetaData(std::string_view key, std::string_view value);

  // Stores the records of one source file in one transaction, each tagged
  // with `treeish`. The file's row in `file` is committed on its own first,
  // so it stays (and keeps its id) when the batch fails.
  Status AddNodes(std::span<const ASTNode> nodes, std::string_view treeish);

 private:
  friend Result<DB> NewDB(std::string file);
  explicit DB(std::unique_ptr<sqldb::Pool> pool) : conn(std::move(pool)) {}

  Result<int64_t> fileToRowID(const std::string& file);

  std::unique_ptr<sqldb::Pool> conn;
  // Relative path -> id in `file`; filled only after a successful insert.
  std::unordered_map<std::string, int64_t> fileMap;
};

}  // namespace quillmet::common
