#include "daemon/lang/common/storage.h"

#include <array>
#include <utility>

namespace quillmet::common {
namespace {

// The engine keeps each CREATE text in the schema, so these texts, blank
// lines and comments included, are part of the file format.
constexpr std::string_view kPragma = "PRAGMA foreign_keys = ON;";

constexpr std::string_view kCreateASTNodes =
    "\nCREATE TABLE IF NOT EXISTS ast_nodes (\n"
    "\tname text,\n"
    "\tfile_id integer,\n"
    "\tpath text,\n"
    "\tstart_line integer,\n"
    "\tend_line integer,\n"
    "\tchecksum text,\n"
    "\tparent_path text,\n"
    "\tchildren_count int,\n"
    "\tnode_type text,\n"
    "\tdirty int,\n"
    "\ttreeish text,\n"
    "\n"
    "\tFOREIGN KEY(file_id) REFERENCES file(id),\n"
    "\tUNIQUE(path, checksum, dirty)\n"
    ")\n";

constexpr std::string_view kCreateTestDependencies =
    "\nCREATE TABLE IF NOT EXISTS test_dependencies (\n"
    "\ttest_token text,\n"
    "\tdependency_path text\n"
    ")\n";

constexpr std::string_view kCreateCoverage =
    "\nCREATE TABLE IF NOT EXISTS coverage (\n"
    "\tpath text,\n"
    "\tline_no integer,\n"
    "\tcontext text,\n"
    "\n"
    "\tUNIQUE(path, line_no, context)\n"
    ")\n";

constexpr std::string_view kCreateMeta =
    "\nCREATE TABLE IF NOT EXISTS meta(\n"
    "\tkey text,\n"
    "\tvalue text,\n"
    "\n"
    "\tUNIQUE(key)\n"
    "\t-- keys:\n"
    "\t--   'created_at' iso 8601\n"
    ")\n";

// Without IF NOT EXISTS: this is what makes opening an existing snapshot fail.
constexpr std::string_view kCreateFile =
    "\nCREATE TABLE file (\n"
    "\tid integer primary key,\n"
    "\tfile text,\n"
    "\n"
    "\tUNIQUE (file)\n"
    "\n"
    "\t-- 'file' contains the relative path and file name\n"
    ")\n";

constexpr std::string_view kInsertMeta =
    "\nINSERT INTO meta\n"
    "\t(key, value)\n"
    "VALUES (?,?)\n";

constexpr std::string_view kInsertASTNode =
    "\nINSERT INTO ast_nodes\n"
    "\t(name, file_id, path, start_line, end_line, checksum,\n"
    "\tparent_path, children_count, node_type, dirty, treeish)\n"
    "VALUES (?,?,?,?,?,?,\n"
    "\t\t?,?,?,?,?)\n";

constexpr std::string_view kInsertFile =
    "\nINSERT INTO File\n"
    "\t(file)\n"
    "VALUES (?)\n";

static_assert(kPragma.size() == 25 && kCreateASTNodes.size() == 299 && kCreateTestDependencies.size() == 90 &&
              kCreateCoverage.size() == 119 && kCreateMeta.size() == 112 && kCreateFile.size() == 129);
static_assert(kInsertMeta.size() == 45 && kInsertASTNode.size() == 169 && kInsertFile.size() == 37);

struct SchemaStep {
  std::string_view sql;
  std::string_view context;
};

// ast_nodes names file in its foreign key before file exists; the engine
// resolves foreign keys only when rows are written.
constexpr std::array<SchemaStep, 6> kSchema{{
    {kPragma, "unable to set pragma"},
    {kCreateASTNodes, "unable to create table ast_nodes"},
    {kCreateTestDependencies, "unable to create table test_dependencies"},
    {kCreateCoverage, "unable to create table coverage"},
    {kCreateMeta, "unable to create table meta"},
    {kCreateFile, "unable to create table file"},
}};

}  // namespace

Result<DB> NewDB(std::string file) {
  auto pool = sqldb::Pool::Open(std::move(file));
  if (!pool) return Wrap("unable to open DB", pool.error());
  // All six run on the pool's first connection, opened by the pragma.
  for (const SchemaStep& step : kSchema) {
    if (auto status = (*pool)->Exec(step.sql); !status) return Wrap(step.context, status.error());
  }
  return DB(std::move(*pool));
}

Status DB::AddMetaData(std::string_view key, std::string_view value) {
  auto stmt = conn->Prepare(kInsertMeta);
  if (!stmt) return Wrap("failed to prepare statement", stmt.error());
  const std::array<sqldb::Value, 2> args{key, value};
  if (auto status = stmt->Exec(args); !status) return Wrap("failed to insert meta record", status.error());
  return {};
}

Status DB::AddNodes(std::span<const ASTNode> nodes, std::string_view treeish) {
  // Declared in this order so that every way out finalizes the statement
  // before the uncommitted transaction is rolled back.
  auto tx = conn->Begin();
  if (!tx) return Wrap("failed to start transaction", tx.error());
  auto stmt = tx->Prepare(kInsertASTNode);
  if (!stmt) return Wrap("failed to prepare statement", stmt.error());

  for (const ASTNode& node : nodes) {
    // Runs outside the transaction, on another connection of the pool.
    auto fileID = fileToRowID(node.File);
    if (!fileID) return Wrap("failed to get file ID", fileID.error());
    const std::array<sqldb::Value, 11> args{
        node.Name,       *fileID,    node.Path, node.StartLine, node.EndLine, node.Checksum,
        node.ParentPath, int64_t{node.ChildCount}, node.Type, node.Dirty, treeish,
    };
    if (auto status = stmt->Exec(args); !status) return Wrap("failed to insert AST record", status.error());
  }

  if (auto status = tx->Commit(); !status) return Wrap("failed to commit AST nodes to database", status.error());
  return {};
}

Result<int64_t> DB::fileToRowID(const std::string& file) {
  if (auto it = fileMap.find(file); it != fileMap.end()) return it->second;

  // The table is never searched: a path stored but not cached fails here on
  // UNIQUE (file).
  auto stmt = conn->Prepare(kInsertFile);
  if (!stmt) return Wrap("failed to prepare statement", stmt.error());
  const std::array<sqldb::Value, 1> args{std::string_view(file)};
  if (auto status = stmt->Exec(args); !status) return Wrap("failed to insert file record", status.error());

  const int64_t id = stmt->LastInsertRowID();
  fileMap.emplace(file, id);
  return id;
}

}  // namespace quillmet::common
