/*
 * Opens a history file and turns every failure into a HistoryError that names the file by its
 * display text. Read access refuses a missing file up front. Otherwise the file is checked,
 * connected in Create or ReadOnly mode, and its schema prepared before a History is built.
 */
#include "history/history.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include "format/path_text.hpp"
#include "history/schema.hpp"

namespace stockrill {

History::History(sqlite::Connection connection, std::string display_path)
    : connection_(std::move(connection)), display_path_(std::move(display_path)) {}

HistoryError History::error(const std::exception& failure) const {
  return HistoryError{"history " + display_path_ + ": " + failure.what()};
}

std::expected<History, HistoryError> History::open(const std::filesystem::path& path,
                                                   Access access) {
  std::string display_path = path_display_text(path);
  std::error_code error;
  // The error_code overload does not throw, and a failed check counts as missing.
  if (access == Access::Read && !std::filesystem::exists(path, error)) {
    return std::unexpected(HistoryError{"History not found: " + display_path});
  }
  try {
    check_database_file(path);
    sqlite::Connection connection(path, access == Access::Record
                                            ? sqlite::Connection::Mode::Create
                                            : sqlite::Connection::Mode::ReadOnly);
    prepare_schema(connection, access == Access::Record);
    return History(std::move(connection), std::move(display_path));
  } catch (const std::exception& failure) {
    return std::unexpected(HistoryError{"history " + display_path + ": " + failure.what()});
  }
}

}  // namespace stockrill
