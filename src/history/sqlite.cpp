/*
 * Wraps SQLite's C handles in owning C++ objects whose failures become SqliteError, carrying
 * SQLite's extended result code and message. A Connection opens the file and owns the sqlite3
 * handle. Each Statement and Transaction keeps a reference to a Connection, so the connection must
 * outlive them. Statements report errors through Connection::fail, which reads the connection's
 * latest error message, so the failing call must be the last one made on that connection before
 * fail runs. A Transaction begins when it is constructed and rolls back in its destructor unless
 * commit succeeded.
 */
#include "history/sqlite.hpp"

#include <sqlite3.h>

#include <utility>

namespace stockrill::sqlite {
namespace {

// How long a writer waits for another one to finish its reading.
constexpr int busy_timeout_ms = 10'000;

}  // namespace

SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

Connection::Connection(const std::filesystem::path& path, Mode mode) {
  int flags = SQLITE_OPEN_READONLY;
  if (mode == Mode::ReadWrite) flags = SQLITE_OPEN_READWRITE;
  if (mode == Mode::Create) flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // The name goes to SQLite as UTF-8 on Windows and as the path's own bytes elsewhere. A
  // connection serves one thread at a time, so SQLite need not lock it for each call.
  const std::u8string name = path.u8string();
  const int code = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db_,
                                   flags | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // A failed open can still hand back a handle that holds the error text and must be closed;
    // without a handle, only the code's generic text is available.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(code, message);
  }
  // A call blocked by another connection's lock retries for up to 10 seconds before failing with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db_, busy_timeout_ms);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed before the other's is taken over; the self check stops a
    // self-move from closing the handle it would then keep.
    sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  // A moved-from connection holds null, which sqlite3_close treats as a no-op.
  sqlite3_close(db_);
}

void Connection::fail(int code) const {
  throw SqliteError(code, sqlite3_errmsg(db_));
}

std::int64_t Connection::last_insert_id() const {
  return sqlite3_last_insert_rowid(db_);
}

void Connection::execute(std::string_view sql) {
  const std::string text(sql);
  const int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) fail(code);
}

std::int64_t Connection::integer(std::string_view sql) {
  Statement statement(*this, sql);
  // A query that matches no row is an error rather than a silent zero.
  if (!statement.step()) throw SqliteError(SQLITE_ERROR, "query returned no row");
  return statement.integer(0);
}

Statement::Statement(const Connection& connection, std::string_view sql) : connection_(connection) {
  // The length is passed, so the view need not end in a NUL.
  const int code = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                      &statement_, nullptr);
  if (code != SQLITE_OK) connection_.fail(code);
}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

Statement& Statement::bind(int index, std::int64_t value) {
  const int code = sqlite3_bind_int64(statement_, index, value);
  if (code != SQLITE_OK) connection_.fail(code);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view may end before the statement
  // steps.
  const int code = sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
  if (code != SQLITE_OK) connection_.fail(code);
  return *this;
}

Statement& Statement::bind(int index, std::optional<double> value) {
  // An empty optional is stored as SQL NULL rather than as a number.
  if (!value) return bind_null(index);
  const int code = sqlite3_bind_double(statement_, index, *value);
  if (code != SQLITE_OK) connection_.fail(code);
  return *this;
}

Statement& Statement::bind_null(int index) {
  const int code = sqlite3_bind_null(statement_, index);
  if (code != SQLITE_OK) connection_.fail(code);
  return *this;
}

bool Statement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // fail never returns, so no value is needed after it.
  connection_.fail(code);
}

void Statement::run() {
  while (step()) {
  }
  // Resetting after the last step lets the statement run again; clearing the bindings turns every
  // parameter back to NULL, so each use must bind them all anew.
  reset();
}

void Statement::reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Statement::number(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string_view Statement::text(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  // A NULL column reads as an empty view.
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
  connection_.execute(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  // The rollback's result is ignored because a destructor may run while an exception unwinds and
  // must not throw.
  if (open_) sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  connection_.execute("COMMIT");
  // open_ is cleared only after COMMIT succeeds; a failed commit throws and leaves the rollback to
  // the destructor.
  open_ = false;
}

}  // namespace stockrill::sqlite
