#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A thin layer over SQLite's C interface: an owned connection and prepared statements whose
// failures are thrown as SqliteError, caught at the history's public functions.
namespace stockrill::sqlite {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message);
  int code() const { return code_; }

 private:
  int code_;
};

class Connection {
 public:
  // Opens the file read-write, creating it when `create` is set, or read-only.
  enum class Mode { ReadOnly, ReadWrite, Create };
  Connection(const std::filesystem::path& path, Mode mode);
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs statements that return no rows.
  void execute(std::string_view sql);
  // The first column of the first row of a query returning one integer.
  std::int64_t integer(std::string_view sql);
  // The row id that the last INSERT gave its row.
  std::int64_t last_insert_id() const;
  sqlite3* handle() const { return db_; }
  [[noreturn]] void fail(int code) const;

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(const Connection& connection, std::string_view sql);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters count from 1.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::optional<double> value);
  Statement& bind_null(int index);
  // True while a row is ready; false when the statement is done.
  bool step();
  // Runs a statement that returns no row, then resets it for the next use.
  void run();
  void reset();

  // Columns count from 0. A text view lives until the next step or reset.
  std::int64_t integer(int column) const;
  double number(int column) const;
  std::string_view text(int column) const;
  bool is_null(int column) const;

 private:
  const Connection& connection_;
  sqlite3_stmt* statement_ = nullptr;
};

// A transaction that rolls back unless it was committed. `Immediate` takes the write lock at
// once, waiting for another writer within the busy timeout.
class Transaction {
 public:
  enum class Kind { Deferred, Immediate };
  Transaction(Connection& connection, Kind kind);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace stockrill::sqlite
