#include "daemon/lang/common/sqldb.h"

#include <sqlite3.h>

#include <utility>

namespace quillmet::sqldb {
namespace {

std::unexpected<Error> engineError(sqlite3* db) { return Fail(sqlite3_errmsg(db)); }

// Runs a fixed, parameterless command such as "BEGIN".
Status execCommand(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return engineError(db);
  return {};
}

Result<sqlite3_stmt*> prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    return engineError(db);
  }
  // Blank text or a lone comment compiles to nothing.
  if (stmt == nullptr) return Fail("empty statement");
  return stmt;
}

int bind(sqlite3_stmt* stmt, int index, const Value& value) {
  if (const auto* text = std::get_if<std::string_view>(&value)) {
    // A null data pointer would bind NULL, but an empty text must stay TEXT.
    const char* data = text->data() != nullptr ? text->data() : "";
    // STATIC is safe: Exec clears the bindings before the caller's texts can go.
    return sqlite3_bind_text64(stmt, index, data, text->size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  if (const auto* flag = std::get_if<bool>(&value)) return sqlite3_bind_int64(stmt, index, *flag ? 1 : 0);
  return sqlite3_bind_int64(stmt, index, std::get<int64_t>(value));
}

// The engine reads some names as something other than a file: the empty
// name is a private temporary database, ":memory:" a private in-memory one,
// and, as this engine is built, a name that starts with "file:" is a URI
// whose query can change how it is opened. Each connection of a pool would
// then reach its own database, or a file other than the one named. A leading
// "./" makes each name the plain relative file name that it looks like (the
// empty one names the directory and fails to open).
std::string plainFileName(std::string path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) path.insert(0, "./");
  return path;
}

}  // namespace

namespace internal {

void ConnectionCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void StatementFinalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

Lease::Lease(Pool& pool, Connection conn) : pool_(&pool), conn_(std::move(conn)) {}

Lease::~Lease() {
  if (conn_) pool_->Release(std::move(conn_));
}

}  // namespace internal

// Statement

Statement::Statement(sqlite3* db, std::optional<internal::Lease> lease, sqlite3_stmt* stmt)
    : lease_(std::move(lease)), db_(db), stmt_(stmt) {}

Status Statement::Exec(std::span<const Value> args) {
  sqlite3_stmt* stmt = stmt_.get();
  const int count = sqlite3_bind_parameter_count(stmt);
  if (static_cast<size_t>(count) != args.size()) {
    return Fail("expected " + std::to_string(count) + " arguments, got " + std::to_string(args.size()));
  }
  Status result;
  int rc = SQLITE_OK;
  for (int i = 0; i < count && rc == SQLITE_OK; ++i) rc = bind(stmt, i + 1, args[i]);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
  }
  if (rc != SQLITE_OK && rc != SQLITE_DONE) result = engineError(db_);
  // Leave the statement ready for the next run and holding no caller memory.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return result;
}

int64_t Statement::LastInsertRowID() const { return sqlite3_last_insert_rowid(db_); }

// Transaction

Transaction::Transaction(internal::Lease lease) : lease_(std::move(lease)) {}

Transaction::~Transaction() {
  sqlite3* db = lease_.get();
  // A moved-from transaction has no connection; a failed COMMIT may already
  // have ended the transaction, and then there is nothing to roll back.
  if (db != nullptr && !committed_ && sqlite3_get_autocommit(db) == 0) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

Result<Statement> Transaction::Prepare(std::string_view sql) {
  auto stmt = prepare(lease_.get(), sql);
  if (!stmt) return std::unexpected(stmt.error());
  return Statement(lease_.get(), std::nullopt, *stmt);
}

Status Transaction::Commit() {
  auto status = execCommand(lease_.get(), "COMMIT");
  if (status) committed_ = true;
  return status;
}

// Pool

Result<std::unique_ptr<Pool>> Pool::Open(std::string path) {
  // The engine takes a C string: a NUL byte would silently name another file.
  if (path.find('\0') != std::string::npos) return Fail("database path contains a NUL byte");
  return std::unique_ptr<Pool>(new Pool(plainFileName(std::move(path))));
}

Result<Statement> Pool::Prepare(std::string_view sql) {
  auto lease = Acquire();
  if (!lease) return std::unexpected(lease.error());
  sqlite3* db = lease->get();
  auto stmt = prepare(db, sql);
  if (!stmt) return std::unexpected(stmt.error());
  return Statement(db, std::move(*lease), *stmt);
}

Status Pool::Exec(std::string_view sql) {
  auto stmt = Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->Exec({});
}

Result<Transaction> Pool::Begin() {
  auto lease = Acquire();
  if (!lease) return std::unexpected(lease.error());
  if (auto status = execCommand(lease->get(), "BEGIN"); !status) return std::unexpected(status.error());
  return Transaction(std::move(*lease));
}

Result<internal::Lease> Pool::Acquire() {
  if (!idle_.empty()) {
    internal::Connection conn = std::move(idle_.back());
    idle_.pop_back();
    return internal::Lease(*this, std::move(conn));
  }
  auto conn = Connect();
  if (!conn) return std::unexpected(conn.error());
  return internal::Lease(*this, std::move(*conn));
}

Result<internal::Connection> Pool::Connect() const {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The engine hands out a handle even on failure (unless out of memory); it
  // carries the message and must be closed all the same.
  internal::Connection conn(raw);
  if (rc != SQLITE_OK) return Fail(raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  if (const int ext = sqlite3_extended_result_codes(raw, 1); ext != SQLITE_OK) return Fail(sqlite3_errstr(ext));
  return conn;
}

void Pool::Release(internal::Connection conn) {
  // A connection still inside a transaction (its rollback failed) would
  // leak that transaction into the next borrower's statements: close it.
  if (sqlite3_get_autocommit(conn.get()) == 0) return;
  idle_.push_back(std::move(conn));
}

}  // namespace quillmet::sqldb
