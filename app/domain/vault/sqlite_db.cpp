#include "domain/vault/sqlite_db.h"

#include <sqlite3.h>

#include <mutex>
#include <utility>

namespace voma {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"),
                    db ? sqlite3_errcode(db) : SQLITE_NOMEM);
}

// SQLite counts every allocation under one process-wide mutex unless told not
// to; the readers that open a large book on every core then wait on it for
// most of their time. Nothing here reads those counts.
void configureSqliteOnce() {
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

int sqlSize(std::string_view text) {
  if (text.size() > 0x7fffffff) throw SqliteError("SQLite: text too large");
  return static_cast<int>(text.size());
}

}  // namespace

bool SqliteError::fileDamaged() const {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db_, sql.data(), sqlSize(sql), &stmt_, nullptr) != SQLITE_OK) fail(db_, "SQLite prepare");
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  if (sqlite3_bind_text(stmt_, index, text.data(), sqlSize(text), SQLITE_TRANSIENT) != SQLITE_OK) {
    fail(db_, "SQLite bind");
  }
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "SQLite bind");
  return *this;
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "SQLite step");
}

void SqliteStatement::run() {
  while (step()) {
  }
}

void SqliteStatement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string SqliteStatement::text(int column) const {
  return std::string(textView(column));
}

std::string_view SqliteStatement::textView(int column) const {
  const auto* data = sqlite3_column_text(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  return data ? std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size))
              : std::string_view();
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool SqliteStatement::isText(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_TEXT; }

SqliteDb::SqliteDb(const std::filesystem::path& path, Mode mode) {
  configureSqliteOnce();
  // A read-only connection serves one reader on one thread at a time: it takes
  // no mutex on each call, which reading every row of a large book makes by the
  // hundred thousand.
  const int flags = mode == Mode::readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                                           : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.string().c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    const std::string message = "SQLite open " + path.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    const int code = db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM;
    sqlite3_close(db_);
    throw SqliteError(message, code);
  }
  sqlite3_busy_timeout(db_, 5000);
}

SqliteDb::~SqliteDb() { sqlite3_close(db_); }

void SqliteDb::exec(std::string_view sql) { prepare(sql).run(); }

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  if (done_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (const SqliteError&) {
    // The transaction is gone already (SQLite rolled it back on a failed step).
  }
}

void SqliteTransaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace voma
