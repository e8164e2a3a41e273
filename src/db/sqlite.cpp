#include "db/sqlite.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kestrune::db::sqlite {

namespace {
// SQLite reads a null pointer as SQL NULL, so empty values need a real address.
constexpr char kEmpty[1] = {0};
}  // namespace

Error makeError(int rc, const char* msg) {
  ErrorKind kind = ErrorKind::Other;
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) kind = ErrorKind::AlreadyExists;
  if ((rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR) kind = ErrorKind::Io;
  return Error(msg != nullptr ? std::string(msg) : std::string(sqlite3_errstr(rc)), kind, rc);
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      bindRc_(other.bindRc_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    bindRc_ = other.bindRc_;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (bindRc_ == SQLITE_OK) bindRc_ = rc;
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  const char* p = text.empty() ? kEmpty : text.data();
  const int rc = sqlite3_bind_text64(stmt_, index, p, text.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (bindRc_ == SQLITE_OK) bindRc_ = rc;
  return *this;
}

Statement& Statement::bindBlob(int index, std::span<const uint8_t> bytes) {
  const void* p = bytes.empty() ? static_cast<const void*>(kEmpty) : bytes.data();
  const int rc = sqlite3_bind_blob64(stmt_, index, p, bytes.size(), SQLITE_STATIC);
  if (bindRc_ == SQLITE_OK) bindRc_ = rc;
  return *this;
}

Result<bool> Statement::step() {
  if (bindRc_ != SQLITE_OK) return fail(makeError(bindRc_, nullptr));
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(makeError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)));
}

Status Statement::stepRow() {
  auto row = step();
  if (!row) return fail(row.error());
  if (!*row) return fail("no rows in result set", ErrorKind::NoRows);
  return {};
}

Status Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return fail(row.error());
    if (!*row) return {};
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bindRc_ = SQLITE_OK;
}

int Statement::columnType(int col) const { return sqlite3_column_type(stmt_, col); }
int64_t Statement::columnInt64(int col) const { return sqlite3_column_int64(stmt_, col); }

std::string_view Statement::columnText(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  const int n = sqlite3_column_bytes(stmt_, col);
  if (p == nullptr) return {};
  return {p, static_cast<size_t>(n)};
}

std::span<const uint8_t> Statement::columnBlob(int col) const {
  const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
  const int n = sqlite3_column_bytes(stmt_, col);
  if (p == nullptr) return {};
  return {p, static_cast<size_t>(n)};
}

Result<Connection> Connection::open(const std::string& path) {
  sqlite3* raw = nullptr;
  // Our own mutex serialises every call, so SQLite's would only add cost.
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  Connection conn(raw);  // owns the handle even when opening failed
  if (rc != SQLITE_OK) {
    if (raw == nullptr) return fail(makeError(rc, nullptr));
    return fail(conn.error(rc));
  }
  sqlite3_extended_result_codes(raw, 1);
  return conn;
}

Status Connection::exec(const char* sql) {
  char* msg = nullptr;
  const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) return {};
  Error e = makeError(sqlite3_extended_errcode(db_.get()), msg != nullptr ? msg : sqlite3_errmsg(db_.get()));
  sqlite3_free(msg);
  return fail(std::move(e));
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(error(rc));
  }
  return Statement(db_.get(), stmt);
}

Result<StatementLease> Connection::cached(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    auto st = prepare(sql);
    if (!st) return fail(st.error());
    it = cache_.emplace(sql, std::make_unique<Statement>(std::move(*st))).first;
  }
  return StatementLease(*it->second);
}

void Connection::busyTimeout(std::chrono::milliseconds wait) {
  sqlite3_busy_timeout(db_.get(), static_cast<int>(std::clamp<int64_t>(wait.count(), 0, INT32_MAX)));
}

int64_t Connection::changes() const { return sqlite3_changes64(db_.get()); }
int64_t Connection::lastInsertId() const { return sqlite3_last_insert_rowid(db_.get()); }

Error Connection::error(int rc) const {
  const int ext = sqlite3_extended_errcode(db_.get());
  return makeError(ext != SQLITE_OK ? ext : rc, sqlite3_errmsg(db_.get()));
}

Result<Transaction> Transaction::begin(Connection& conn) {
  if (auto s = conn.exec("BEGIN IMMEDIATE"); !s) return fail(s.error());
  return Transaction(conn);
}

Transaction::~Transaction() {
  if (conn_ != nullptr) (void)conn_->exec("ROLLBACK");
}

Status Transaction::commit() {
  // Committed already, or moved from: there is nothing left to commit.
  if (conn_ == nullptr) return fail("transaction already ended", ErrorKind::Invalid);
  auto s = conn_->exec("COMMIT");
  if (s) conn_ = nullptr;
  return s;
}

void RowReader::integer(int col, const char* name, int64_t& out) {
  if (!status_) return;
  if (st_.columnType(col) != SQLITE_INTEGER) {
    status_ = fail(fmt::format("spalte {} (index {}): wert ist keine ganze zahl", name, col), ErrorKind::Invalid);
    return;
  }
  out = st_.columnInt64(col);
}

void RowReader::text(int col, const char* name, std::string& out) {
  if (!status_) return;
  if (st_.columnType(col) == SQLITE_NULL) {
    status_ = fail(fmt::format("spalte {} (index {}): NULL statt text", name, col), ErrorKind::Invalid);
    return;
  }
  out.assign(st_.columnText(col));
}

}  // namespace kestrune::db::sqlite
