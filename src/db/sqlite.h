// A thin RAII layer over SQLite, private to the db module: an owning
// connection and a move-only statement that finalizes itself. Errors carry
// SQLite's own message and extended result code.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/error.h"

namespace kestrune::db::sqlite {

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binding is 1-based like SQLite. Text and blobs are bound without a copy:
  // the caller keeps them alive until the statement has run. The first bind
  // failure is reported by the next step().
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, std::string_view text);
  Statement& bindBlob(int index, std::span<const uint8_t> bytes);

  // True while a row is available, false when done.
  Result<bool> step();
  // Steps to the first row; a query that yields none fails with kind NoRows.
  Status stepRow();
  // Steps until done, for statements that return no rows.
  Status run();
  void reset();

  int columnType(int col) const;
  int64_t columnInt64(int col) const;
  std::string_view columnText(int col) const;
  std::span<const uint8_t> columnBlob(int col) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  int bindRc_ = SQLITE_OK;
};

// A cached statement on loan: reset, with its bindings cleared, when the
// lease ends, so it never keeps a read transaction open between calls.
class StatementLease {
 public:
  explicit StatementLease(Statement& st) : st_(&st) {}
  StatementLease(StatementLease&& other) noexcept : st_(std::exchange(other.st_, nullptr)) {}
  StatementLease& operator=(StatementLease&&) = delete;
  StatementLease(const StatementLease&) = delete;
  StatementLease& operator=(const StatementLease&) = delete;
  ~StatementLease() {
    if (st_ != nullptr) st_->reset();
  }
  Statement* operator->() const { return st_; }
  Statement& operator*() const { return *st_; }

 private:
  Statement* st_;
};

class Connection {
 public:
  // Opens (and creates) the file by its bare path, read-write, no URI.
  static Result<Connection> open(const std::string& path);

  // Runs a text that may hold several statements.
  Status exec(const char* sql);
  Result<Statement> prepare(std::string_view sql);
  // A statement prepared once and kept for the connection's life, for the
  // statements that run once per screenshot.
  Result<StatementLease> cached(const std::string& sql);
  // How long a statement waits for another process's lock before it fails
  // with "database is locked".
  void busyTimeout(std::chrono::milliseconds wait);
  // Rows changed by the last INSERT, UPDATE or DELETE on this connection.
  int64_t changes() const;
  int64_t lastInsertId() const;

  // The connection's current error as an Error.
  Error error(int rc) const;
  // For what this layer does not wrap (registering a function).
  sqlite3* handle() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  explicit Connection(sqlite3* db) : db_(db) {}

  std::unique_ptr<sqlite3, Closer> db_;
  // Declared after db_ so that the statements are finalized first.
  std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

// A transaction (BEGIN IMMEDIATE) for statements that must take effect
// together: rolled back when it ends uncommitted, whether by an early return,
// a failed statement or a failed COMMIT.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& conn);
  Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  Status commit();

 private:
  explicit Transaction(Connection& conn) : conn_(&conn) {}
  Connection* conn_;
};

// Reads the columns of the current row, checking each one's type. Keeps the
// first failure; a read after it leaves its target alone.
class RowReader {
 public:
  explicit RowReader(const Statement& st) : st_(st) {}
  void integer(int col, const char* name, int64_t& out);
  // Into the caller's string, reusing its buffer.
  void text(int col, const char* name, std::string& out);
  const Status& status() const { return status_; }

 private:
  const Statement& st_;
  Status status_;
};

// Builds an Error from a result code and a message; a unique-constraint
// violation gets kind AlreadyExists, a full disk kind Io.
Error makeError(int rc, const char* msg);

}  // namespace kestrune::db::sqlite
