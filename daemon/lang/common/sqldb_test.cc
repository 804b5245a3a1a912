/*
 * Tests the pool layer against real database files in scratch directories: lazy opening, the
 * rewriting of special names, binding each value kind, error texts, rollback of an uncommitted
 * transaction, and a pool statement running beside an open transaction on a second connection.
 * Results are read back from the file by path with Query.
 */
#include "daemon/lang/common/sqldb.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "daemon/lang/common/test_support.h"

namespace quillmet::sqldb {
namespace {

using quillmet::testing::Query;
using quillmet::testing::Rows;
using quillmet::testing::ScopedChdir;
using quillmet::testing::TempDir;
using namespace std::string_view_literals;

// Table t has one untyped column, so each value keeps the storage class it was bound with.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pool = Pool::Open(file_);
    ASSERT_TRUE(pool) << pool.error().Text();
    pool_ = std::move(*pool);
    // This CREATE opens the pool's first connection, so the file exists before any test body runs.
    ASSERT_TRUE(pool_->Exec("CREATE TABLE t (x)"));
  }

  // The statement borrows an idle connection or opens a new one. It gives that connection back
  // when stmt is destroyed at return.
  Status Insert(Value value) {
    auto stmt = pool_->Prepare("INSERT INTO t (x) VALUES (?)");
    if (!stmt) return std::unexpected(stmt.error());
    return stmt->Exec(std::array{value});
  }

  TempDir dir_;
  // This relies on dir_ being declared, and so initialized, before file_.
  std::string file_ = dir_.Path("test.db");
  std::unique_ptr<Pool> pool_;
};

TEST(PoolOpenTest, TouchesNoFileUntilAStatementRuns) {
  TempDir dir;
  const std::string file = dir.Path("lazy.db");
  auto pool = Pool::Open(file);
  ASSERT_TRUE(pool);
  // Open only stores the path. The first Exec connects with the create flag, and only then does
  // the file appear.
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE((*pool)->Exec("PRAGMA foreign_keys = ON"));
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(PoolOpenTest, RejectsPathWithNulByte) {
  // The explicit length keeps the embedded NUL, which a plain C string would end at.
  auto pool = Pool::Open(std::string("a\0b.db", 6));
  ASSERT_FALSE(pool);
  EXPECT_EQ(pool.error().Text(), "database path contains a NUL byte");
}

TEST(PoolOpenTest, EveryNameIsAPlainFile) {
  TempDir dir;
  // Relative names land in the scratch directory.
  ScopedChdir in(dir.path());
  // Open prefixes each of these names with "./". Otherwise the engine would read them as an
  // in-memory database or a URI instead of a file with that literal name.
  for (const std::string name : {":memory:", "file:a.db", "file:b.db?mode=memory"}) {
    auto pool = Pool::Open(name);
    ASSERT_TRUE(pool);
    ASSERT_TRUE((*pool)->Exec("CREATE TABLE t (x)")) << name;
    // A second connection, beside the first one's transaction, reaches the
    // same file.
    auto tx = (*pool)->Begin();
    ASSERT_TRUE(tx);
    auto stmt = (*pool)->Prepare("INSERT INTO t (x) VALUES (1)");
    ASSERT_TRUE(stmt) << name << ": " << stmt.error().Text();
    // Query opens the file with the literal name inside dir. For a private in-memory database, the
    // second connection's Prepare would not have found table t.
    EXPECT_EQ(Query(dir.Path(name), "SELECT name FROM sqlite_master"), (Rows{{"t"}})) << name;
  }
  // A URI reading would have created a.db or b.db instead.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("a.db")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("b.db")));

  // The empty name becomes "./", which is a directory. Open accepts it, and the failure only comes
  // on the first connection.
  auto empty = Pool::Open("");
  ASSERT_TRUE(empty);
  auto status = (*empty)->Exec("CREATE TABLE t (x)");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Text(), "unable to open database file");
}

TEST(PoolOpenTest, ConnectionFailureCarriesEngineMessage) {
  TempDir dir;
  // Open does not check the directory. The engine's message comes back unwrapped when the first
  // statement connects.
  auto pool = Pool::Open(dir.Path("missing/x.db"));
  ASSERT_TRUE(pool);
  auto status = (*pool)->Exec("PRAGMA foreign_keys = ON");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Text(), "unable to open database file");
}

TEST_F(PoolTest, BindsEachKindWithItsStorageClass) {
  struct Case {
    Value value;
    std::string type;
    std::string value_or_hex;  // texts as hex, to show every byte
  };
  // Texts are compared as hex so that empty, NUL and 0xFF bytes are visible. The bools come back
  // as the integers 1 and 0.
  const Case cases[] = {
      {"plain"sv, "text", "706C61696E"},
      {std::string_view(), "text", ""},  // null data pointer: still an empty TEXT
      {""sv, "text", ""},
      {"a\0b\xff"sv, "text", "610062FF"},  // whole byte length, unvalidated
      {int64_t{-1}, "integer", "-1"},
      {int64_t{INT64_MAX}, "integer", "9223372036854775807"},
      {true, "integer", "1"},
      {false, "integer", "0"},
  };
  Rows want;
  for (const Case& c : cases) {
    ASSERT_TRUE(Insert(c.value));
    want.push_back({c.type, c.value_or_hex});
  }
  // The CASE hexes only texts. Integers come back as their decimal text, for example INT64_MAX as
  // 9223372036854775807.
  EXPECT_EQ(Query(file_,
                  "SELECT typeof(x), CASE typeof(x) WHEN 'text' THEN hex(x) ELSE x END "
                  "FROM t ORDER BY rowid"),
            want);
}

TEST_F(PoolTest, LastInsertRowIDFollowsInserts) {
  auto stmt = pool_->Prepare("INSERT INTO t (x) VALUES (?)");
  ASSERT_TRUE(stmt);
  // One prepared statement is reused, since Exec resets it after each run. The values are 10, 20
  // and 30, while the row ids are 1, 2 and 3.
  for (int64_t want = 1; want <= 3; ++want) {
    ASSERT_TRUE(stmt->Exec(std::array<Value, 1>{want * 10}));
    EXPECT_EQ(stmt->LastInsertRowID(), want);
  }
}

TEST_F(PoolTest, ErrorsCarryEngineMessage) {
  // The lease of the failed Prepare still returns its connection to the pool.
  auto prepared = pool_->Prepare("INSERT INTO nope VALUES (1)");
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().Text(), "no such table: nope");

  // Whitespace and a comment compile to no statement, so the layer reports its own text.
  auto empty = pool_->Prepare("  -- nothing\n");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Text(), "empty statement");

  auto stmt = pool_->Prepare("INSERT INTO t (x) VALUES (?)");
  ASSERT_TRUE(stmt);
  // The count check runs before any binding happens.
  auto status = stmt->Exec({});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Text(), "expected 1 arguments, got 0");
}

// Leaving the scope destroys stmt before tx, so the statement is finalized before ROLLBACK runs.
// The connection, back in autocommit, then returns to idle and the next Begin reuses it.
TEST_F(PoolTest, UncommittedTransactionRollsBackOnDestruction) {
  {
    auto tx = pool_->Begin();
    ASSERT_TRUE(tx);
    auto stmt = tx->Prepare("INSERT INTO t (x) VALUES (?)");
    ASSERT_TRUE(stmt);
    ASSERT_TRUE(stmt->Exec(std::array<Value, 1>{"dropped"sv}));
  }
  auto tx = pool_->Begin();
  ASSERT_TRUE(tx);
  auto stmt = tx->Prepare("INSERT INTO t (x) VALUES (?)");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(stmt->Exec(std::array<Value, 1>{"kept"sv}));
  ASSERT_TRUE(tx->Commit());
  EXPECT_EQ(Query(file_, "SELECT x FROM t"), (Rows{{"kept"}}));
}

TEST_F(PoolTest, StatementBesideTransactionCommitsOnItsOwnConnection) {
  {
    auto tx = pool_->Begin();
    ASSERT_TRUE(tx);
    // The transaction holds one connection, so this opens a second one and
    // commits at once, before the transaction has taken any lock.
    ASSERT_TRUE(Insert("outside"sv));
    auto stmt = tx->Prepare("INSERT INTO t (x) VALUES (?)");
    ASSERT_TRUE(stmt);
    // This first write gives the transaction its write lock.
    ASSERT_TRUE(stmt->Exec(std::array<Value, 1>{"inside"sv}));
    // Now the transaction holds the write lock, and no busy timeout is set.
    auto busy = Insert("blocked"sv);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().Text(), "database is locked");
  }
  // The uncommitted transaction was rolled back, so "inside" is gone and "blocked" was never
  // written.
  EXPECT_EQ(Query(file_, "SELECT x FROM t"), (Rows{{"outside"}}));
  // Both connections went back to the pool in a usable state.
  EXPECT_TRUE(Insert("after"sv));
  // Each Insert returns its connection before the next one borrows. These inserts succeed only if
  // no lock remains from the rolled-back transaction.
  EXPECT_TRUE(Insert("again"sv));
}

}  // namespace
}  // namespace quillmet::sqldb
