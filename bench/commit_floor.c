// The commit floor: what storing a snapshot costs at the least, without
// reading or parsing anything. It replays the rows of an existing snapshot
// SOURCE into a new database TARGET with the same schema, statements and
// commits per file as the store: a transaction begun on one connection, the
// file's row inserted and committed on another, the file's records inserted
// in the transaction. Like the store, which closes every statement before the
// call that made it returns, it prepares its statements for each file anew,
// with the store's texts. Prints how many files and records it stored.
#include <stdio.h>
#include <stdlib.h>

#include <sqlite3.h>

static void check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  fprintf(stderr, "commit_floor: %s: %s\n", what, sqlite3_errmsg(db));
  exit(1);
}

static sqlite3* openDB(const char* path) {
  sqlite3* db = NULL;
  check(sqlite3_open(path, &db), db, path);
  check(sqlite3_exec(db, "PRAGMA foreign_keys = ON;", NULL, NULL, NULL), db, "pragma");
  return db;
}

// The source's CREATE texts, run as they stand.
static void copySchema(sqlite3* source, sqlite3* target) {
  sqlite3_stmt* schema;
  check(sqlite3_prepare_v2(source, "SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid",
                           -1, &schema, NULL), source, "read schema");
  while (sqlite3_step(schema) == SQLITE_ROW) {
    check(sqlite3_exec(target, (const char*)sqlite3_column_text(schema, 0), NULL, NULL, NULL), target,
          "create table");
  }
  sqlite3_finalize(schema);
}

static int nextNode(sqlite3_stmt* readNodes) { return sqlite3_step(readNodes) == SQLITE_ROW; }

// The store's statement texts, byte for byte.
static const char kInsertFile[] = "\nINSERT INTO File\n\t(file)\nVALUES (?)\n";
static const char kInsertNode[] =
    "\nINSERT INTO ast_nodes\n"
    "\t(name, file_id, path, start_line, end_line, checksum,\n"
    "\tparent_path, children_count, node_type, dirty, treeish)\n"
    "VALUES (?,?,?,?,?,?,\n"
    "\t\t?,?,?,?,?)\n";

static sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = NULL;
  check(sqlite3_prepare_v2(db, sql, -1, &stmt, NULL), db, "prepare");
  return stmt;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: commit_floor SOURCE TARGET\n");
    return 2;
  }
  sqlite3* source = openDB(argv[1]);
  sqlite3* batch = openDB(argv[2]);
  sqlite3* files = openDB(argv[2]);
  copySchema(source, batch);

  sqlite3_stmt *readFiles, *readNodes;
  check(sqlite3_prepare_v2(source, "SELECT id, file FROM file ORDER BY id", -1, &readFiles, NULL), source,
        "read files");
  // The store writes each file's records together, files in id order, so one
  // pass over the records in row order meets them file by file.
  check(sqlite3_prepare_v2(source,
                           "SELECT name, path, start_line, end_line, checksum, parent_path, children_count,"
                           " node_type, dirty, treeish, file_id FROM ast_nodes ORDER BY rowid",
                           -1, &readNodes, NULL), source, "read nodes");

  long long fileCount = 0, recordCount = 0;
  int hasNode = nextNode(readNodes);
  while (sqlite3_step(readFiles) == SQLITE_ROW) {
    ++fileCount;
    check(sqlite3_exec(batch, "BEGIN", NULL, NULL, NULL), batch, "begin");
    sqlite3_stmt* insertNode = prepare(batch, kInsertNode);
    sqlite3_stmt* insertFile = prepare(files, kInsertFile);
    sqlite3_bind_value(insertFile, 1, sqlite3_column_value(readFiles, 1));
    check(sqlite3_step(insertFile), files, "insert file");
    const sqlite3_int64 id = sqlite3_last_insert_rowid(files);
    sqlite3_finalize(insertFile);

    const sqlite3_int64 sourceID = sqlite3_column_int64(readFiles, 0);
    for (; hasNode && sqlite3_column_int64(readNodes, 10) == sourceID; hasNode = nextNode(readNodes)) {
      for (int column = 0; column < 10; ++column) {
        // file_id is the second parameter; the rest follow the source's columns.
        int parameter = column == 0 ? 1 : column + 2;
        sqlite3_bind_value(insertNode, parameter, sqlite3_column_value(readNodes, column));
      }
      sqlite3_bind_int64(insertNode, 2, id);
      check(sqlite3_step(insertNode), batch, "insert node");
      ++recordCount;
      sqlite3_reset(insertNode);
    }
    sqlite3_finalize(insertNode);
    check(sqlite3_exec(batch, "COMMIT", NULL, NULL, NULL), batch, "commit");
  }

  sqlite3_finalize(readFiles);
  sqlite3_finalize(readNodes);
  sqlite3_close(files);
  sqlite3_close(batch);
  sqlite3_close(source);
  if (hasNode) {
    fprintf(stderr, "commit_floor: records of files out of order in %s\n", argv[1]);
    return 1;
  }
  printf("%lld files, %lld records\n", fileCount, recordCount);
  return 0;
}
