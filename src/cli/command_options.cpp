/*
 * Declares, on a CLI11 command, the options that several commands share. Each option writes its
 * parsed value into a field of the caller's argument record through a captured reference, so that
 * record must outlive the parse. Text and path values go through the UTF-8 or NUL-byte validator
 * first. Values that need more than a type conversion (faction, format, times, stale-after) are
 * parsed inside the callback, which throws CLI::ValidationError on bad input, so a bad value fails
 * the parse before any command runs.
 */
#include "cli/command_options.hpp"

#include <expected>
#include <utility>

#include "format/enum_names.hpp"
#include "format/table_writer.hpp"
#include "format/text_encoding.hpp"
#include "format/timestamp.hpp"
#include "stockpiles/needs.hpp"

namespace stockrill {
namespace {

// An empty result accepts the value and any other text rejects it with that message. "UTF-8" is
// the validator's name and the description is left empty.
const CLI::Validator utf8_text(
    [](std::string& value) { return is_valid_utf8(value) ? std::string() : "not valid UTF-8"; }, "",
    "UTF-8");

}  // namespace

// The system takes a path as a C string, which would end it at a NUL byte.
const CLI::Validator path_text(
    [](std::string& value) {
      // npos means no NUL byte was found, so the path is accepted; text with a NUL in the middle
      // is rejected before path_from_argument sees it.
      return value.find('\0') == std::string::npos ? std::string() : "contains a NUL byte";
    },
    "", "PATH");

// CLI11 flags keep the last of repeated occurrences; here every option is given at most once.
CLI::Option* add_flag(CLI::App& command, const std::string& names, bool& value,
                      const std::string& help) {
  return command.add_flag(names, value, help)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// The callback runs only when the option is given, so `value` stays nullopt when it is absent
// rather than holding an empty string.
CLI::Option* add_text_option(CLI::App& command, const std::string& name,
                             const std::string& value_name, std::optional<std::string>& value,
                             const std::string& help) {
  return command
      .add_option_function<std::string>(
          name, [&value](const std::string& text) { value = text; }, help)
      ->type_name(value_name)
      ->check(utf8_text);
}

// After this, giving both options is a parse error, whichever of them comes first.
void exclude_each_other(CLI::Option* first, CLI::Option* second) {
  first->excludes(second);
  second->excludes(first);
}

// Every filter option goes in the "Filters" group so the help lists them together; --public and
// --reserves cannot both be given.
void add_filter_options(CLI::App& command, FilterArgs& filters) {
  const std::string heading = "Filters";
  CLI::Option* public_only =
      add_flag(command, "--public", filters.public_, "Only public stockpiles (non-reserve)")
          ->group(heading);
  exclude_each_other(
      public_only,
      add_flag(command, "--reserves", filters.reserves, "Only reserve stockpiles")->group(heading));
  add_text_option(command, "--hex", "HEX", filters.hex, "Filter by hex name (e.g., TerminusHex)")
      ->group(heading);
  add_text_option(command, "--type", "STOCKPILE_TYPE", filters.stockpile_type,
                  "Filter by stockpile type (e.g., Seaport, StorageFacility)")
      ->group(heading);
  command
      .add_option_function<std::string>(
          "--faction",
          [&filters](const std::string& text) {
            // parse_faction accepts the forms named in the help; its error text becomes the
            // message of the parse error.
            std::expected<Faction, std::string> faction = parse_faction(text);
            if (!faction) throw CLI::ValidationError("--faction", faction.error());
            filters.faction = *faction;
          },
          "Filter by faction: C/Colonial or W/Warden (case-insensitive)")
      ->type_name("FACTION")
      ->group(heading);
}

// A single FILE replaces the list with that one path; when it is absent the list stays empty,
// which means standard input. The empty type name keeps a type label out of the help.
void add_input_option(CLI::App& command, InputSelection& input) {
  command
      .add_option_function<std::string>(
          "FILE", [&input](const std::string& file) { input.files = {path_from_argument(file)}; },
          "Path to the .sav file (omit to read from stdin)")
      ->type_name("")
      ->check(path_text);
}

CLI::Option* add_saves_option(CLI::App& command, InputSelection& input) {
  return command
      .add_option_function<std::vector<std::string>>(
          "FILE",
          [&input](const std::vector<std::string>& files) {
            // Clearing first leaves exactly the paths given, in their order.
            input.files.clear();
            for (const std::string& file : files) input.files.push_back(path_from_argument(file));
          },
          "Paths to .sav files or directories of them (omit to read from stdin)")
      ->type_name("")
      ->check(path_text);
}

// A flag callback sets the style directly; when the flag is absent, the style keeps the record's
// own default.
void add_compact_option(CLI::App& command, JsonStyle& style) {
  command
      .add_flag_callback(
          "-c,--compact", [&style] { style = JsonStyle::Compact; },
          "Output compact JSON (no pretty printing)")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

void add_with_items_option(CLI::App& command, SelectionArgs& args) {
  add_flag(command, "--with-items", args.with_items, "Only stockpiles with items");
}

void add_catalog_option(CLI::App& command, SelectionArgs& args) {
  add_path_option(command, "--catalog", "CATALOG", args.catalog,
                  "Item catalog (JSON) that adds item names, categories and units");
}

void add_stockpile_document_options(CLI::App& command, SelectionArgs& selection,
                                    OutputForm& output) {
  add_saves_option(command, selection.input);
  add_compact_option(command, output.style);
  add_with_items_option(command, selection);
  add_format_option(command, output);
  add_catalog_option(command, selection);
}

// "json" clears the table so JSON in the chosen style is written; any other text must match
// table_format_names, so "--format tsv" selects the TSV table and "--format xml" fails.
// default_str only shows json in the help; the callback does not run when the option is absent.
void add_format_option(CLI::App& command, OutputForm& output) {
  command
      .add_option_function<std::string>(
          "--format",
          [&output](const std::string& text) {
            if (text == "json") {
              output.table.reset();
              return;
            }
            output.table = enumerator_named<TableFormat>(table_format_names, text);
            if (!output.table) {
              throw CLI::ValidationError(
                  "--format", "invalid format '" + text + "' (expected json, tsv or csv)");
            }
          },
          "Output format: json, or tsv or csv for spreadsheets")
      ->type_name("FORMAT")
      ->default_str("json");
}

// The name and setter are captured by value because the lambda outlives this call; the name labels
// the parse error, using parse_rfc3339's message.
CLI::Option* add_time_option(CLI::App& command, const std::string& name, const std::string& help,
                             std::function<void(Timestamp)> set) {
  return command
      .add_option_function<std::string>(
          name,
          [name, set = std::move(set)](const std::string& text) {
            const std::expected<Timestamp, std::string> read = parse_rfc3339(text);
            if (!read) throw CLI::ValidationError(name, read.error());
            set(*read);
          },
          help)
      ->type_name("TIME");
}

void add_now_option(CLI::App& command, Timestamp& now) {
  add_time_option(command, "--now", "The time that ages count from (default: now)",
                  [&now](Timestamp time) { now = time; });
}

// CLI::Range rejects anything outside 1 to 1,000,000 before the callback, so the window is never
// zero or negative; the empty description keeps the range text out of the help.
CLI::Option* add_window_option(CLI::App& command, std::chrono::hours& window,
                               const std::string& help) {
  return command
      .add_option_function<int>(
          "--window", [&window](int hours) { window = std::chrono::hours(hours); }, help)
      ->type_name("HOURS")
      ->default_str("24")
      ->check(CLI::Range(1, 1'000'000).description(""));
}

// stale_after_from_hours decides the valid range; a value it rejects, such as -1, is a parse
// error, and only an accepted value is stored.
void add_stale_after_option(CLI::App& command, double& hours) {
  command
      .add_option_function<double>(
          "--stale-after",
          [&hours](double value) {
            if (!stale_after_from_hours(value)) {
              throw CLI::ValidationError("--stale-after", "expected hours from 0 to 1000000");
            }
            hours = value;
          },
          "Hours after which a stockpile's update is marked stale (default 48)")
      ->type_name("HOURS");
}

}  // namespace stockrill
