#include "cli/history_command.hpp"

#include <string>

#include "cli/command_arguments.hpp"
#include "cli/standard_streams.hpp"
#include "format/text_encoding.hpp"
#include "format/time_text.hpp"
#include "history/history_output.hpp"

namespace stockrill {
namespace {

CLI::Option* add_time_option(CLI::App& command, const std::string& name,
                             std::optional<std::chrono::sys_seconds>& time,
                             const std::string& help) {
  return command
      .add_option_function<std::string>(
          name,
          [&time, name](const std::string& text) {
            const auto parsed = parse_rfc3339(text);
            if (!parsed) throw CLI::ValidationError(name, parsed.error());
            time = *parsed;
          },
          help)
      ->type_name("TIME");
}

CLI::Option* add_text_option(CLI::App& command, const std::string& name,
                             const std::string& value_name, std::optional<std::string>& value,
                             const std::string& help) {
  return command
      .add_option_function<std::string>(
          name,
          [&value, name](const std::string& text) {
            if (!is_valid_utf8(text)) throw CLI::ValidationError(name, "not valid UTF-8");
            value = text;
          },
          help)
      ->type_name(value_name);
}

}  // namespace

void add_history_options(CLI::App& command, HistoryArgs& args) {
  command
      .add_option_function<std::string>(
          "DB",
          [&args](const std::string& file) {
            if (file.find('\0') != std::string::npos) {
              throw CLI::ValidationError("DB", "contains a NUL byte");
            }
            args.history = path_from_argument(file);
          },
          "The history database (SQLite) that stockrill record wrote")
      ->type_name("")
      ->required();
  add_text_option(command, "--item", "CODE", args.readings.item,
                  "Only this item code (e.g., RifleAmmo)");
  CLI::Option* stockpile = add_text_option(
      command, "--stockpile", "KEY", args.readings.stockpile,
      "Only the stockpile of this key (type:hex:x,y:name), as the readings show it");
  CLI::Option* since =
      add_time_option(command, "--since", args.readings.since, "Only readings from this time on");
  add_time_option(command, "--until", args.readings.until,
                  "Only readings up to this time; with --rates, the window's end");
  CLI::Option* rates = command.add_flag(
      "--rates", args.rates,
      "Output the use (decreases) and supply (increases) per day over the window instead");
  rates->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  rates->excludes(stockpile)->excludes(since);
  command
      .add_option_function<std::string>(
          "--by",
          [&args](const std::string& text) {
            if (text == "stockpile") {
              args.by = RateGrouping::Stockpile;
            } else if (text == "hex") {
              args.by = RateGrouping::Hex;
            } else if (text == "all") {
              args.by = RateGrouping::Overall;
            } else {
              throw CLI::ValidationError(
                  "--by", "invalid grouping '" + text + "' (expected stockpile, hex or all)");
            }
          },
          "With --rates: per stockpile, per hex or over all stockpiles")
      ->type_name("BY")
      ->default_str("stockpile")
      ->needs(rates);
  command
      .add_option_function<int>(
          "--window", [&args](int hours) { args.window = std::chrono::hours(hours); },
          "With --rates: the hours up to the last reading that the rates are over")
      ->type_name("HOURS")
      ->default_str("24")
      ->check(CLI::Range(1, 1'000'000).description(""))
      ->needs(rates);
  command.add_flag("-c,--compact", args.compact, "Output compact JSON (no pretty printing)")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  command
      .add_option_function<std::string>(
          "--format",
          [&args](const std::string& text) {
            if (text == "json") {
              args.table.reset();
            } else if (text == "tsv") {
              args.table = TableFormat::Tsv;
            } else if (text == "csv") {
              args.table = TableFormat::Csv;
            } else {
              throw CLI::ValidationError(
                  "--format", "invalid format '" + text + "' (expected json, tsv or csv)");
            }
          },
          "Output format: json, or tsv or csv for spreadsheets")
      ->type_name("FORMAT")
      ->default_str("json");
}

std::expected<void, CliError> run_history(const HistoryArgs& args) {
  std::expected<History, HistoryError> history = History::open(args.history, History::Access::Read);
  if (!history) return std::unexpected(CliError{history.error().message});
  const JsonStyle style = args.compact ? JsonStyle::Compact : JsonStyle::Pretty;
  std::string text;
  if (args.rates) {
    const RateQuery query{args.readings.filters, args.readings.item, args.by, args.window,
                          args.readings.until};
    const std::expected<RateReport, HistoryError> report = history->rates(query);
    if (!report) return std::unexpected(CliError{report.error().message});
    text = args.table ? write_rates_table(*report, args.by, *args.table)
                      : write_rates(*report, args.by, style) + "\n";
  } else {
    const std::expected<std::vector<Reading>, HistoryError> readings =
        history->readings(args.readings);
    if (!readings) return std::unexpected(CliError{readings.error().message});
    text = args.table ? write_readings_table(*readings, *args.table)
                      : write_readings(*readings, style) + "\n";
  }
  return write_standard_output(text);
}

}  // namespace stockrill
