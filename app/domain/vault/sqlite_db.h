#pragma once
// A thin RAII layer over the SQLite C API: one connection, prepared statements
// with bound parameters, and a transaction guard that rolls back unless committed.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace voma {

struct SqliteError : std::runtime_error {
  using std::runtime_error::runtime_error;
  SqliteError(const std::string& what, int sqliteCode) : std::runtime_error(what), code(sqliteCode) {}
  // The file is no database or a damaged one, as opposed to a busy, full or
  // unreachable one.
  bool fileDamaged() const;

  int code = 0;  // SQLite's result code; 0 when the failure is this layer's own
};

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  SqliteStatement(SqliteStatement&& other) noexcept;

  // Parameters are numbered from 1.
  SqliteStatement& bind(int index, std::string_view text);
  SqliteStatement& bind(int index, std::int64_t value);
  // True while a row is ready; false once the statement is done.
  bool step();
  void run();  // steps to the end
  void reset();

  std::string text(int column) const;
  // The text of a column without a copy, valid until the next step, reset or read
  // of that column in another form.
  std::string_view textView(int column) const;
  std::int64_t integer(int column) const;
  bool isText(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDb {
 public:
  // A read-only connection may move between threads but is used by one at a time.
  enum class Mode { readWriteCreate, readOnly };
  SqliteDb(const std::filesystem::path& path, Mode mode);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  void exec(std::string_view sql);
  SqliteStatement prepare(std::string_view sql) { return SqliteStatement(db_, sql); }

 private:
  sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() ran.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDb& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void commit();

 private:
  SqliteDb& db_;
  bool done_ = false;
};

}  // namespace voma
