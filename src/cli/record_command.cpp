#include <expected>
#include <filesystem>
#include <string>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/input_output.hpp"
#include "cli/standard_streams.hpp"
#include "format/json_text.hpp"
#include "format/path_text.hpp"
#include "format/timestamp.hpp"
#include "history/history.hpp"
#include "history/record_picture.hpp"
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

// Reads every save, then stores the picture they make together (as `parse` prints it for the same
// saves, before any filter) as one reading of the history, each record under its save's path,
// and prints one line saying what the reading added. A save that cannot be read is left out with
// a warning; when none can, nothing is stored.
std::expected<void, CliError> run_record(const RecordArgs& args) {
  const SaveSet set = read_saves(args.input.files);
  for (const SaveWarning& warning : set.warnings) {
    write_standard_error("Warning: " + warning.text() + "\n");
  }
  if (set.saves_read == 0) return std::unexpected(CliError{"None of the saves could be read"});
  std::expected<History, HistoryError> history =
      History::open(args.history, History::Access::Record);
  if (!history) return std::unexpected(CliError{history.error().message});
  const std::expected<RecordSummary, HistoryError> summary = record_picture(
      *history, args.at.seconds, set.stockpiles, path_display_text(args.input.files.front()));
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
