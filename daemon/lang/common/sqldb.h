// A small access layer over the SQLite C API: a pool of connections to one
// database file, statements with bound parameters, and deferred transactions.
//
// A statement prepared on the pool borrows an idle connection (or opens a new
// one) for as long as the statement lives, and gives it back when it is
// destroyed; it runs in autocommit mode. A transaction takes a connection out
// of the pool from Begin until Commit or its destruction, and the statements
// it prepares run on that connection. So while a transaction is open, a
// statement prepared on the pool runs on another connection and commits on
// its own, independently of the transaction.
//
// Everything is released on every way out: a statement is finalized when it
// is destroyed, a transaction that was not committed is rolled back, and each
// connection is closed when the pool goes away. The pool must outlive every
// statement and transaction made from it. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "daemon/lang/common/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quillmet::sqldb {

// A statement parameter: bound as TEXT (with its byte length, so NUL bytes
// and invalid UTF-8 are kept), as INTEGER, or as the INTEGER 0 or 1. The
// texts must stay alive until Exec returns.
using Value = std::variant<std::string_view, int64_t, bool>;

class Pool;

namespace internal {

struct ConnectionCloser {
  void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const;
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// A connection borrowed from a pool, handed back when the lease ends.
class Lease {
 public:
  Lease(Pool& pool, Connection conn);
  Lease(Lease&& other) noexcept = default;
  Lease& operator=(Lease&&) = delete;
  ~Lease();

  sqlite3* get() const { return conn_.get(); }

 private:
  Pool* pool_;
  Connection conn_;
};

}  // namespace internal

class Statement {
 public:
  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) = delete;

  // Binds `args` to the parameters in order and runs the statement to its
  // end. The number of arguments must equal the number of parameters.
  Status Exec(std::span<const Value> args);

  // The row id of the last successful INSERT on this statement's connection.
  int64_t LastInsertRowID() const;

 private:
  friend class Pool;
  friend class Transaction;
  Statement(sqlite3* db, std::optional<internal::Lease> lease, sqlite3_stmt* stmt);

  // Declared before the statement so that the statement is finalized first.
  std::optional<internal::Lease> lease_;
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, internal::StatementFinalizer> stmt_;
};

class Transaction {
 public:
  Transaction(Transaction&&) noexcept = default;
  Transaction& operator=(Transaction&&) = delete;
  // Rolls back unless Commit succeeded.
  ~Transaction();

  // Prepares the first statement of `sql` on the transaction's connection.
  // The statement must be destroyed before the transaction.
  Result<Statement> Prepare(std::string_view sql);

  Status Commit();

 private:
  friend class Pool;
  explicit Transaction(internal::Lease lease);

  internal::Lease lease_;
  bool committed_ = false;
};

class Pool {
 public:
  // Makes a pool for the database file at `path`, which always names a file,
  // also where the engine would read it as a URI or an in-memory database. No
  // connection is opened and no file is touched until a statement needs one.
  static Result<std::unique_ptr<Pool>> Open(std::string path);

  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Prepares the first statement of `sql` on a borrowed connection.
  Result<Statement> Prepare(std::string_view sql);

  // Runs the first statement of `sql`, which takes no parameters.
  Status Exec(std::string_view sql);

  // Begins a deferred transaction: no lock is taken before its first read or
  // write.
  Result<Transaction> Begin();

 private:
  friend class internal::Lease;
  explicit Pool(std::string path) : path_(std::move(path)) {}

  Result<internal::Lease> Acquire();
  Result<internal::Connection> Connect() const;
  void Release(internal::Connection conn);

  std::string path_;
  std::vector<internal::Connection> idle_;
};

}  // namespace quillmet::sqldb
