/*
 * Implements `stockrill history`: declare_history binds its options to a HistoryArgs record, and
 * run_history opens the SQLite history for reading and prints either its readings or, with
 * --rates, the use and supply per day. Both paths turn a HistoryError into a CliError with the
 * same message. Otherwise they hand a writer to write_standard_output, which writes a table when
 * --format named one and JSON followed by a newline otherwise. Options that only apply to rates
 * are tied to --rates with needs.
 */
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/input_output.hpp"
#include "cli/standard_streams.hpp"
#include "format/enum_names.hpp"
#include "format/text_sink.hpp"
#include "history/history.hpp"
#include "history/history_output.hpp"

namespace stockrill {
namespace {

// The defaults (grouping per stockpile, a 24-hour window, pretty JSON) hold when the matching
// option is absent.
struct HistoryArgs {
  std::filesystem::path history;
  // The selection: the filters, declared with the other commands' filter options.
  ReadingQuery readings;
  bool rates = false;
  RateGrouping by = RateGrouping::Stockpile;
  std::chrono::hours window{24};
  OutputForm output;
};

void declare_history(CLI::App& command, HistoryArgs& args) {
  // DB is a required positional argument; the empty type name keeps a type label out of the help.
  add_path_option(command, "DB", "", args.history,
                  "The history database (SQLite) that stockrill record wrote")
      ->required();
  add_text_option(command, "--item", "CODE", args.readings.item,
                  "Only this item code (e.g., RifleAmmo)");
  CLI::Option* stockpile = add_text_option(
      command, "--stockpile", "KEY", args.readings.stockpile,
      "Only the stockpile of this key (type:hex:x,y:name), as the readings show it");
  // Only the seconds of the parsed time reach the query, so the Timestamp's other field is
  // dropped.
  CLI::Option* since =
      add_time_option(command, "--since", "Only readings from this time on",
                      [&args](Timestamp time) { args.readings.since = time.seconds; });
  add_time_option(command, "--until",
                  "Only readings up to this time; with --rates, the window's end",
                  [&args](Timestamp time) { args.readings.until = time.seconds; });
  CLI::Option* rates =
      add_flag(command, "--rates", args.rates,
               "Output the use (decreases) and supply (increases) per day over the window instead");
  // The RateQuery built in run_history takes only the filters, item, grouping, window and until,
  // so --stockpile and --since would have no effect there; they are refused with --rates.
  rates->excludes(stockpile)->excludes(since);
  command
      .add_option_function<std::string>(
          "--by",
          [&args](const std::string& text) {
            // "hex" matches an entry in rate_grouping_names; an unknown name is a parse error.
            const std::optional<RateGrouping> by =
                enumerator_named<RateGrouping>(rate_grouping_names, text);
            if (!by) {
              throw CLI::ValidationError(
                  "--by", "invalid grouping '" + text + "' (expected stockpile, hex or all)");
            }
            args.by = *by;
          },
          "With --rates: per stockpile, per hex or over all stockpiles")
      ->type_name("BY")
      ->default_str("stockpile")
      ->needs(rates);
  // With needs(rates), giving --by or --window without --rates is a parse error.
  add_window_option(command, args.window,
                    "With --rates: the hours up to the last reading that the rates are over")
      ->needs(rates);
  add_compact_option(command, args.output.style);
  add_format_option(command, args.output);
  add_filter_options(command, args.readings.filters);
}

// Prints the selected readings of the history or, with --rates, the use and supply per day over
// the window, as one JSON document and a newline or as a table on standard output.
std::expected<void, CliError> run_history(const HistoryArgs& args) {
  // Any failure to open the history ends the command with the history's own message.
  std::expected<History, HistoryError> history = History::open(args.history, History::Access::Read);
  if (!history) return std::unexpected(CliError{history.error().message});
  const std::optional<TableFormat>& table = args.output.table;
  if (args.rates) {
    const RateQuery query{args.readings.filters, args.readings.item, args.by, args.window,
                          args.readings.until};
    const std::expected<RateReport, HistoryError> report = history->rates(query);
    if (!report) return std::unexpected(CliError{report.error().message});
    // The query has run in full before anything is written, so a failed query leaves standard
    // output empty.
    return write_standard_output([&](TextSink& out) {
      if (table) {
        write_rates_table(out, *report, args.by, *table);
      } else {
        write_rates(out, *report, args.by, args.output.style);
        out.write("\n");
      }
    });
  }
  // Without --rates, the whole ReadingQuery, including filters, item, stockpile and both times,
  // selects the readings.
  const std::expected<std::vector<Reading>, HistoryError> readings =
      history->readings(args.readings);
  if (!readings) return std::unexpected(CliError{readings.error().message});
  return write_standard_output([&](TextSink& out) {
    if (table) {
      write_readings_table(out, *readings, *table);
    } else {
      write_readings(out, *readings, args.output.style);
      out.write("\n");
    }
  });
}

}  // namespace

extern const Command history_command{
    "history", "Output the readings of a history database, or the use and supply per day (--rates)",
    declare_command<HistoryArgs, declare_history, run_history>};

}  // namespace stockrill
