#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/input_output.hpp"
#include "cli/standard_streams.hpp"
#include "format/json_text.hpp"
#include "format/timestamp.hpp"
#include "history/history.hpp"
#include "stockpiles/save_set.hpp"

namespace stockrill {
namespace {

struct RecordArgs {
  std::filesystem::path history;
  InputSelection input;
  Timestamp at = clock_now();
};

void declare_record(CLI::App& command, RecordArgs& args) {
  add_saves_option(command, args.input)->required();
  add_path_option(command, "--history", "DB", args.history,
                  "The history database (SQLite) to record into; created when missing")
      ->required();
  add_time_option(command, "--at", "The time of the reading (default: now)",
                  [&args](Timestamp time) { args.at = time; });
}

// Reads every save, then stores their stockpiles as one reading of the history, each with its
// save's path as source, and prints one line saying what the reading added. A save that cannot be
// read is left out with a warning; when none can, nothing is stored.
std::expected<void, CliError> run_record(const RecordArgs& args) {
  const SaveReadings read = read_save_readings(args.input.files);
  for (const SaveWarning& warning : read.warnings) {
    write_standard_error("Warning: " + warning.text() + "\n");
  }
  if (read.readings.empty()) return std::unexpected(CliError{"None of the saves could be read"});
  std::vector<SaveRecords> saves;
  for (const SaveReading& reading : read.readings) {
    saves.push_back({*reading.source, reading.stockpiles});
  }
  std::expected<History, HistoryError> history =
      History::open(args.history, History::Access::Record);
  if (!history) return std::unexpected(CliError{history.error().message});
  const std::expected<RecordSummary, HistoryError> summary = history->record(args.at.seconds, saves);
  if (!summary) return std::unexpected(CliError{summary.error().message});
  std::string time;
  append_rfc3339(Timestamp{args.at.seconds, 0}, time);
  return write_standard_output("Recorded reading " + std::to_string(summary->reading_id) + " at " +
                               time + ": " + std::to_string(summary->seen) + " stockpiles, " +
                               std::to_string(summary->stored) + " stored\n");
}

}  // namespace

extern const Command record_command{
    "record", "Record one reading of the saves' stockpiles into a history database (SQLite)",
    declare_command<RecordArgs, declare_record, run_record>};

}  // namespace stockrill
