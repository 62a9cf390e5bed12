/*
 * Checks and prepares a history database file. check_database_file rejects a file whose first
 * bytes are not the SQLite header before SQLite opens it. prepare_schema then works inside one
 * transaction: it recognises the file by application id and user version, refuses a database that
 * belongs to another program or has a newer schema, and, on a writable connection, migrates an
 * older one step by step. Writable connections are then switched to WAL. The migrations are
 * indexed by the version they start from.
 */
#include "history/schema.hpp"

#include <array>
#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace stockrill {
namespace {

// The length of 16 is given explicitly so the header's final NUL byte is part of the string being
// compared.
constexpr std::string_view sqlite_header{"SQLite format 3\0", 16};

// Migrations by the version they start from: step n brings a database from version n to n + 1.
// Version 0 is an empty database.
constexpr std::array<std::string_view, schema_version> migrations = {
    R"sql(
CREATE TABLE readings (
  reading_id INTEGER PRIMARY KEY,
  read_at INTEGER NOT NULL
);
CREATE INDEX readings_by_time ON readings (read_at);

CREATE TABLE stockpiles (
  stockpile_id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  type TEXT NOT NULL,
  hex TEXT,
  x REAL,
  y REAL,
  name TEXT NOT NULL,
  is_reserve INTEGER NOT NULL
);

CREATE TABLE contents (
  contents_id INTEGER PRIMARY KEY,
  stockpile_id INTEGER NOT NULL REFERENCES stockpiles (stockpile_id),
  reading_id INTEGER NOT NULL REFERENCES readings (reading_id),
  source TEXT NOT NULL,
  faction TEXT NOT NULL,
  digest INTEGER NOT NULL,
  items TEXT NOT NULL
);
CREATE INDEX contents_by_stockpile ON contents (stockpile_id, contents_id, digest);

CREATE TABLE sightings (
  reading_id INTEGER NOT NULL REFERENCES readings (reading_id),
  stockpile_id INTEGER NOT NULL REFERENCES stockpiles (stockpile_id),
  contents_id INTEGER NOT NULL REFERENCES contents (contents_id),
  PRIMARY KEY (reading_id, stockpile_id)
) WITHOUT ROWID;
CREATE INDEX sightings_by_stockpile ON sightings (stockpile_id, reading_id);
)sql",
};

// A file with no application id, version 0 and no schema objects is new and may be taken as a
// history.
bool is_empty_database(sqlite::Connection& connection) {
  return connection.integer("PRAGMA application_id") == 0 &&
         connection.integer("PRAGMA user_version") == 0 &&
         connection.integer("SELECT count(*) FROM sqlite_schema") == 0;
}

}  // namespace

void check_database_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return;  // SQLite reports what keeps it from opening the file.
  std::array<char, sqlite_header.size()> start{};
  file.read(start.data(), start.size());
  const auto read = static_cast<std::size_t>(file.gcount());
  // An empty file passes. A file shorter than 16 bytes fails, because what was read cannot equal
  // the whole header.
  if (read != 0 && std::string_view(start.data(), read) != sqlite_header) {
    throw std::runtime_error("not an SQLite database");
  }
}

void prepare_schema(sqlite::Connection& connection, bool writable) {
  // Read and changed in one write transaction, so that two writers starting on one new file
  // create the schema once.
  sqlite::Transaction transaction(connection, writable ? sqlite::Transaction::Kind::Immediate
                                                       : sqlite::Transaction::Kind::Deferred);
  std::int64_t version = connection.integer("PRAGMA user_version");
  // A foreign id is accepted only on an empty database, which the migrations below then claim.
  if (connection.integer("PRAGMA application_id") != history_application_id &&
      !is_empty_database(connection)) {
    throw std::runtime_error("a database of another program, not a stockrill history");
  }
  if (version > schema_version) {
    throw std::runtime_error("a history of schema version " + std::to_string(version) +
                             ", newer than this stockrill reads (" +
                             std::to_string(schema_version) + "); use a newer stockrill");
  }
  if (version < schema_version) {
    if (!writable) {
      throw std::runtime_error(version == 0 ? "an empty database, no history yet"
                                            : "a history of an older schema version; record "
                                              "into it once to migrate it");
    }
    // For example, version 0 runs migrations[0] and reaches version 1.
    for (; version < schema_version; ++version) {
      connection.execute(migrations[static_cast<std::size_t>(version)]);
    }
    // The id and version are set only after every step has run, inside the same transaction.
    connection.execute("PRAGMA application_id = " + std::to_string(history_application_id));
    connection.execute("PRAGMA user_version = " + std::to_string(schema_version));
  }
  // SQLite cannot switch into WAL mode inside a transaction, so WAL is set only after the commit.
  transaction.commit();
  // Readers and a writer then work side by side; the mode stays with the file.
  if (writable) connection.execute("PRAGMA journal_mode = WAL");
}

}  // namespace stockrill
