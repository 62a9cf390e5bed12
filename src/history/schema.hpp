#pragma once

#include <cstdint>
#include <filesystem>

#include "history/sqlite.hpp"

namespace stockrill {

// The schema version that this build writes, kept in `PRAGMA user_version` (docs/history.md).
inline constexpr std::int64_t schema_version = 1;
// "StkR", in `PRAGMA application_id`: what tells a history from another program's database.
inline constexpr std::int64_t history_application_id = 0x53746B52;

// Refuses, without writing to it, a file that is not an SQLite database: one that is neither
// empty nor starts with SQLite's header. Throws std::runtime_error with the reason.
void check_database_file(const std::filesystem::path& path);

// Checks that the connection's database is a history this build reads and brings it to
// `schema_version`: creates the schema in an empty database and migrates an older one, when
// `writable`; refuses another program's database and a newer schema. Switches a writable
// history to write-ahead logging. Throws std::runtime_error.
void prepare_schema(sqlite::Connection& connection, bool writable);

}  // namespace stockrill
