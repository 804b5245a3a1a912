/*
 * Tests the snapshot store against database files in scratch directories, reading results back by
 * path with Query. It covers the exact schema text the engine keeps, every column's stored type,
 * and file rows that are shared across batches and survive a failed batch. It also covers a row
 * written by another pool that the cache does not know, duplicate meta keys, and the error chains
 * of NewDB. Each fixture test starts from a freshly created store.
 */
#include "daemon/lang/common/storage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "daemon/lang/common/test_support.h"

namespace quillmet::common {
namespace {

using quillmet::testing::Query;
using quillmet::testing::Rows;
using quillmet::testing::TempDir;

ASTNode Record(std::string file, std::string name, std::string checksum) {
  ASTNode node;
  node.Name = name;
  node.Path = file + "::" + name;
  node.ParentPath = file;
  node.File = std::move(file);
  node.StartLine = 1;
  node.EndLine = 2;
  node.Checksum = std::move(checksum);
  node.ChildCount = 5;
  node.Type = "function_definition";
  return node;
}

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = NewDB(file_);
    ASSERT_TRUE(db) << db.error().Text();
    // The optional holds the store because DB has no default constructor. It is filled only after
    // NewDB succeeds.
    db_.emplace(std::move(*db));
  }

  // Ordering by id and rowid makes the expected rows follow insertion order.
  Rows Files() { return Query(file_, "SELECT id, file FROM file ORDER BY id"); }
  Rows Nodes() { return Query(file_, "SELECT path, file_id FROM ast_nodes ORDER BY rowid"); }

  TempDir dir_;
  std::string file_ = dir_.Path("snapshot.db");
  std::optional<DB> db_;
};

// The expected texts start at CREATE, without the constants' leading newline, their IF NOT EXISTS
// or the newline after the closing parenthesis; everything else matches byte for byte.
TEST_F(StorageTest, SchemaIsStoredVerbatim) {
  const Rows want = {
      {"ast_nodes",
       "CREATE TABLE ast_nodes (\n\tname text,\n\tfile_id integer,\n\tpath text,\n\tstart_line integer,\n"
       "\tend_line integer,\n\tchecksum text,\n\tparent_path text,\n\tchildren_count int,\n\tnode_type text,\n"
       "\tdirty int,\n\ttreeish text,\n\n\tFOREIGN KEY(file_id) REFERENCES file(id),\n"
       "\tUNIQUE(path, checksum, dirty)\n)"},
      {"coverage",
       "CREATE TABLE coverage (\n\tpath text,\n\tline_no integer,\n\tcontext text,\n\n"
       "\tUNIQUE(path, line_no, context)\n)"},
      {"file",
       "CREATE TABLE file (\n\tid integer primary key,\n\tfile text,\n\n\tUNIQUE (file)\n\n"
       "\t-- 'file' contains the relative path and file name\n)"},
      {"meta",
       "CREATE TABLE meta(\n\tkey text,\n\tvalue text,\n\n\tUNIQUE(key)\n\t-- keys:\n"
       "\t--   'created_at' iso 8601\n)"},
      {"test_dependencies", "CREATE TABLE test_dependencies (\n\ttest_token text,\n\tdependency_path text\n)"},
  };
  // Only the engine's own indexes for UNIQUE have no SQL text.
  EXPECT_EQ(Query(file_, "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"), want);
  // The UNIQUE autoindexes have NULL sql. A count of 0 therefore shows there is no other index,
  // view or trigger with SQL text.
  EXPECT_EQ(Query(file_, "SELECT count(*) FROM sqlite_master WHERE type != 'table' AND sql IS NOT NULL"),
            (Rows{{"0"}}));
}

TEST_F(StorageTest, StoresEveryColumnWithItsType) {
  ASTNode root;
  root.Name = "<root>";
  root.File = "pkg/a.py";
  root.Path = "pkg/a.py";
  root.StartLine = -1;
  root.EndLine = -1;
  root.Checksum = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  root.Type = "file";
  ASTNode unnamed = Record("pkg/a.py", "", "c1");
  // This is the largest uint32_t. It is widened to int64_t before binding, so it is stored as
  // 4294967295 and not as -1.
  unnamed.ChildCount = 4294967295u;
  unnamed.Dirty = true;
  ASSERT_TRUE(db_->AddNodes(std::vector{root}, "abc123"));
  // The second batch finds pkg/a.py in fileMap, so both records get file_id 1. An empty treeish is
  // stored as the empty TEXT '' and not as NULL.
  ASSERT_TRUE(db_->AddNodes(std::vector{unnamed}, ""));

  // quote() puts quotes around texts and leaves integers bare. This shows file_id, the lines,
  // children_count and dirty as INTEGER, with true stored as 1.
  const Rows want = {
      {"'<root>'", "1", "'pkg/a.py'", "-1", "-1", "'da39a3ee5e6b4b0d3255bfef95601890afd80709'", "''", "0", "'file'",
       "0", "'abc123'"},
      {"''", "1", "'pkg/a.py::'", "1", "2", "'c1'", "'pkg/a.py'", "4294967295", "'function_definition'", "1", "''"},
  };
  EXPECT_EQ(Query(file_,
                  "SELECT quote(name), quote(file_id), quote(path), quote(start_line), quote(end_line), "
                  "quote(checksum), quote(parent_path), quote(children_count), quote(node_type), quote(dirty), "
                  "quote(treeish) FROM ast_nodes ORDER BY rowid"),
            want);
  // There is only one file row, because the second batch was served from the cache.
  EXPECT_EQ(Query(file_, "SELECT quote(id), quote(file) FROM file"), (Rows{{"1", "'pkg/a.py'"}}));
}

TEST_F(StorageTest, FileRowsOutliveFailedBatchesAndAreShared) {
  // c.py is inserted first, so its file id is 1.
  ASSERT_TRUE(db_->AddNodes(std::vector{Record("c.py", "f", "1")}, "t"));

  // The second record repeats the first one's path and checksum.
  auto failed = db_->AddNodes(std::vector{Record("a.py", "g", "2"), Record("a.py", "g", "2")}, "t");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(),
            "failed to insert AST record: UNIQUE constraint failed: ast_nodes.path, ast_nodes.checksum, "
            "ast_nodes.dirty");

  // b.py gets the new id 3. c.py and a.py come from the cache, and a.py's record now stores
  // because the failed batch left nothing behind.
  ASSERT_TRUE(db_->AddNodes(std::vector{Record("b.py", "h", "3")}, "t"));
  ASSERT_TRUE(db_->AddNodes(std::vector{Record("c.py", "k", "4")}, "t"));
  ASSERT_TRUE(db_->AddNodes(std::vector{Record("a.py", "g", "2")}, "t"));

  // A record already committed by an earlier batch is refused as well.
  EXPECT_FALSE(db_->AddNodes(std::vector{Record("b.py", "h", "3")}, "t"));

  EXPECT_EQ(Files(), (Rows{{"1", "c.py"}, {"2", "a.py"}, {"3", "b.py"}}));
  // Every c.py record carries id 1. a.py keeps id 2, which was assigned in the failed batch.
  EXPECT_EQ(Nodes(), (Rows{{"c.py::f", "1"}, {"b.py::h", "3"}, {"c.py::k", "1"}, {"a.py::g", "2"}}));
}

TEST_F(StorageTest, PathStoredByAnotherWriterFailsItsBatch) {
  // The handle's cache does not know a row that it did not insert itself.
  auto other = sqldb::Pool::Open(file_);
  ASSERT_TRUE(other) << other.error().Text();
  ASSERT_TRUE((*other)->Exec("INSERT INTO file (file) VALUES ('a.py')"));

  // a.py is not in fileMap, so fileToRowID tries an insert, which UNIQUE(file) refuses. The error
  // is wrapped twice, and the batch is rolled back before any node is written.
  auto failed = db_->AddNodes(std::vector{Record("a.py", "f", "1")}, "t");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(),
            "failed to get file ID: failed to insert file record: UNIQUE constraint failed: file.file");
  EXPECT_EQ(Files(), (Rows{{"1", "a.py"}}));
  EXPECT_EQ(Nodes(), Rows{});
}

TEST_F(StorageTest, EmptyBatchWritesNothing) {
  // With an empty span the loop never runs, so no file row is added. An empty transaction is begun
  // and committed.
  ASSERT_TRUE(db_->AddNodes({}, "t"));
  EXPECT_EQ(Files(), Rows{});
  EXPECT_EQ(Nodes(), Rows{});
}

TEST_F(StorageTest, DuplicateMetaKeyKeepsFirstRow) {
  ASSERT_TRUE(db_->AddMetaData("created_at", "2024-01-02T03:04:05Z"));
  // UNIQUE(key) refuses the second row, and the first row's value stays as it was.
  auto status = db_->AddMetaData("created_at", "later");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Text(), "failed to insert meta record: UNIQUE constraint failed: meta.key");
  EXPECT_EQ(Query(file_, "SELECT key, value FROM meta"), (Rows{{"created_at", "2024-01-02T03:04:05Z"}}));
}

TEST(NewDBTest, Failures) {
  TempDir dir;
  // This makes existing.db with all its tables. Dropping the store closes its connections before
  // the cases below reopen the file.
  ASSERT_TRUE(NewDB(dir.Path("existing.db")));
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {dir.Path("existing.db"), "unable to create table file: table file already exists"},
      {dir.Path("missing/x.db"), "unable to set pragma: unable to open database file"},
      {std::string("x\0.db", 5), "unable to open DB: database path contains a NUL byte"},
  };
  for (const Case& c : cases) {
    auto db = NewDB(c.file);
    ASSERT_FALSE(db) << c.file;
    EXPECT_EQ(db.error().Text(), c.error);
  }
}

}  // namespace
}  // namespace quillmet::common
