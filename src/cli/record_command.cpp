#include "cli/record_command.hpp"

#include <string>

#include "cli/command_arguments.hpp"
#include "cli/standard_streams.hpp"
#include "format/json_text.hpp"
#include "format/path_text.hpp"
#include "format/time_text.hpp"
#include "history/history.hpp"
#include "stockpiles/parse.hpp"

namespace stockrill {
namespace {

std::filesystem::path checked_path(const std::string& argument) {
  // The system takes a path as a C string, which would end it at a NUL byte.
  if (argument.find('\0') != std::string::npos) {
    throw CLI::ValidationError("PATH", "contains a NUL byte");
  }
  return path_from_argument(argument);
}

}  // namespace

void add_record_options(CLI::App& command, RecordArgs& args) {
  command
      .add_option_function<std::vector<std::string>>(
          "FILE",
          [&args](const std::vector<std::string>& files) {
            for (const std::string& file : files) args.files.push_back(checked_path(file));
          },
          "Paths to the .sav files, recorded as one reading")
      ->type_name("")
      ->required();
  command
      .add_option_function<std::string>(
          "--history", [&args](const std::string& file) { args.history = checked_path(file); },
          "The history database (SQLite) to record into; created when missing")
      ->type_name("DB")
      ->required();
  command
      .add_option_function<std::string>(
          "--at",
          [&args](const std::string& text) {
            const auto time = parse_rfc3339(text);
            if (!time) throw CLI::ValidationError("--at", time.error());
            args.at = *time;
          },
          "The time of the reading, RFC 3339 (default: now)")
      ->type_name("TIME");
}

std::expected<void, CliError> run_record(const RecordArgs& args) {
  std::vector<std::vector<Stockpile>> records;
  std::vector<SaveRecords> saves;
  records.reserve(args.files.size());
  for (const std::filesystem::path& file : args.files) {
    std::expected<std::vector<Stockpile>, StockpileError> stockpiles = parse_file(file);
    if (!stockpiles) return std::unexpected(CliError{stockpiles.error().to_string()});
    records.push_back(std::move(*stockpiles));
    saves.push_back({path_display_text(file), records.back()});
  }
  std::expected<History, HistoryError> history =
      History::open(args.history, History::Access::Record);
  if (!history) return std::unexpected(CliError{history.error().message});
  const std::chrono::sys_seconds read_at =
      args.at.value_or(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  const std::expected<RecordSummary, HistoryError> summary = history->record(read_at, saves);
  if (!summary) return std::unexpected(CliError{summary.error().message});
  std::string time;
  append_rfc3339(Timestamp{read_at, 0}, time);
  return write_standard_output("Recorded reading " + std::to_string(summary->reading_id) + " at " +
                               time + ": " + std::to_string(summary->seen) + " stockpiles, " +
                               std::to_string(summary->stored) + " stored\n");
}

}  // namespace stockrill
