/*
 * Builds the stockrill command line on CLI11. The constructor declares every subcommand and its
 * options, whose callbacks write straight into the argument records held by the CommandLine, and
 * parse hands back a copy of the record of whichever subcommand CLI11 marks as parsed. Before
 * CLI11 sees the arguments, arguments_for_parser rewrites each "--name=value" into two arguments
 * and notes which subcommand was named, so that help and usage can later print that command's
 * text. Until a parse names a command, help and usage describe the whole program. The shared
 * HelpFormatter trims CLI11's extra empty lines from every help text.
 */
#include "cli/command_line.hpp"

#include <algorithm>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/command_arguments.hpp"
#include "format/table_writer.hpp"
#include "format/text_encoding.hpp"
#include "stockpiles/filters.hpp"
#include "stockpiles/totals.hpp"

namespace stockrill {
namespace {

// Serves both as the app's name and as the first word of each name shown in help and usage.
constexpr std::string_view program_name = "stockrill";

// A CLI11 validator accepts the value when it returns the empty string; any other text is the
// error it reports, here under the name "UTF-8".
const CLI::Validator utf8_text(
    [](std::string& value) { return is_valid_utf8(value) ? std::string() : "not valid UTF-8"; }, "",
    "UTF-8");

// The system takes a path as a C string, which would end it at a NUL byte.
const CLI::Validator path_text(
    [](std::string& value) {
      return value.find('\0') == std::string::npos ? std::string() : "contains a NUL byte";
    },
    "", "PATH");

// CLI11 flags keep the last of repeated occurrences; here every option is given at most once.
CLI::Option* add_flag(CLI::App& command, const std::string& names, bool& value,
                      const std::string& help) {
  // With Throw, a second occurrence of the flag is a parse error instead of quietly overriding the
  // first.
  return command.add_flag(names, value, help)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// The text lands in an optional, so an option that is not given stays empty, which differs from
// one given the empty text; text that is not valid UTF-8 is refused.
CLI::Option* add_text_option(CLI::App& command, const std::string& name,
                             const std::string& value_name, std::optional<std::string>& value,
                             const std::string& help) {
  return command
      .add_option_function<std::string>(
          name, [&value](const std::string& text) { value = text; }, help)
      ->type_name(value_name)
      ->check(utf8_text);
}

// Giving both options becomes a parse error, whichever of the two comes first.
void exclude_each_other(CLI::Option* first, CLI::Option* second) {
  first->excludes(second);
  second->excludes(first);
}

// The filter options shared by parse and watch, declared after the command's own arguments and
// listed in the help under a heading of their own.
void add_filter_options(CLI::App& command, FilterArgs& filters) {
  // Puts the filter options under their own heading in the help.
  const std::string heading = "Filters";
  CLI::Option* public_only =
      add_flag(command, "--public", filters.public_, "Only public stockpiles (non-reserve)")
          ->group(heading);
  // --public and --reserves each select one side of the reserve split, so they cannot be given
  // together.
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
            // A faction that parse_faction refuses becomes a ValidationError carrying the option's
            // name, and filters.faction is set only when parsing succeeds.
            std::expected<Faction, std::string> faction = parse_faction(text);
            if (!faction) throw CLI::ValidationError("--faction", faction.error());
            filters.faction = *faction;
          },
          "Filter by faction: C/Colonial or W/Warden (case-insensitive)")
      ->type_name("FACTION")
      ->group(heading);
}

// An argument naming a file: the save, the catalogue, or the page of report (a path) and watch
// (an optional path).
template <typename Path>
CLI::Option* add_path_option(CLI::App& command, const std::string& names,
                             const std::string& value_name, Path& path, const std::string& help) {
  // The path is built through path_from_argument, so UTF-8 text names the right file on Windows;
  // path_text refuses text containing a NUL byte. Path may be a plain path or an optional one.
  return command
      .add_option_function<std::string>(
          names, [&path](const std::string& file) { path = path_from_argument(file); }, help)
      ->type_name(value_name)
      ->check(path_text);
}

// The input of parse, totals, report and dump: a file, or standard input when there is none.
void add_input_option(CLI::App& command, std::optional<std::filesystem::path>& file) {
  // A positional argument with no type name; when it is omitted the optional stays empty, which
  // means standard input.
  add_path_option(command, "FILE", "", file, "Path to the .sav file (omit to read from stdin)");
}

void add_compact_option(CLI::App& command, bool& compact) {
  add_flag(command, "-c,--compact", compact, "Output compact JSON (no pretty printing)");
}

void add_with_items_option(CLI::App& command, ParseArgs& args) {
  add_flag(command, "--with-items", args.with_items, "Only stockpiles with items");
}

void add_catalog_option(CLI::App& command, ParseArgs& args) {
  add_path_option(command, "--catalog", "CATALOG", args.catalog,
                  "Item catalog (JSON) that adds item names, categories and units");
}

// The arguments of parse, which totals shares, declared before the filter options.
void add_parse_options(CLI::App& command, ParseArgs& args) {
  // Shared by parse and totals, which passes in totals_args_.options.
  add_input_option(command, args.file);
  add_compact_option(command, args.compact);
  add_with_items_option(command, args);
  command
      .add_option_function<std::string>(
          "--format",
          [&args](const std::string& text) {
            // "json" clears args.table, so an empty table means JSON output; default_str only
            // supplies the text that the help shows.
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
  add_catalog_option(command, args);
}

// An option that expects at most zero values is a flag.
bool takes_no_value(const CLI::Option& option) {
  return option.get_items_expected_max() == 0;
}

// CLI11 puts an empty line of its own between option groups, besides the one that starts each
// group's heading; one empty line is enough.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    // Each erase removes one newline and the search resumes at the same place, so a longer run
    // shrinks too: "\n\n\n\n" becomes "\n\n\n", then "\n\n".
    std::string help = CLI::Formatter::make_help(app, std::move(name), mode);
    for (std::size_t at = help.find("\n\n\n"); at != std::string::npos;
         at = help.find("\n\n\n", at)) {
      help.erase(at, 1);
    }
    return help;
  }
};

std::string name_of(const CLI::App& command, const CLI::App& program) {
  // The program's own help carries just "stockrill"; a subcommand's carries, for example,
  // "stockrill parse".
  if (&command == &program) return std::string(program_name);
  return std::string(program_name) + " " + command.get_name();
}

}  // namespace

CommandLine::CommandLine()
    : formatter_(std::make_shared<HelpFormatter>()),
      app_("Foxhole save file parser - extracts stockpile data", std::string(program_name)) {
  app_.formatter(formatter_);
  app_.set_help_flag("-h,--help", "Print help");
  // A request for the version makes CLI11 throw CallForVersion carrying version_line.
  app_.set_version_flag("-V,--version", std::string(version_line), "Print version");
  // Exactly one subcommand must be given.
  app_.require_subcommand(1);
  // On Windows CLI11 would also take "/name" as an option, and so an absolute path as FILE.
  app_.allow_windows_style_options(false);

  parse_command_ = app_.add_subcommand(
      "parse",
      "Parse a .sav file and output stockpiles as JSON (reads from stdin if no file given)");
  add_parse_options(*parse_command_, parse_args_);
  add_filter_options(*parse_command_, parse_args_.filters);

  totals_command_ = app_.add_subcommand(
      "totals",
      "Total the stockpiles' items per item code and output them as JSON (reads from stdin if "
      "no file given)");
  add_parse_options(*totals_command_, totals_args_.options);
  // The callback reaches totals_args_ through this, one reason the object can be neither copied
  // nor moved; any text other than hex or stockpile is a ValidationError, and when --by is not
  // given, by keeps the value it already holds.
  totals_command_
      ->add_option_function<std::string>(
          "--by",
          [this](const std::string& text) {
            if (text == "hex") {
              totals_args_.by = TotalsGrouping::Hex;
            } else if (text == "stockpile") {
              totals_args_.by = TotalsGrouping::Stockpile;
            } else {
              throw CLI::ValidationError(
                  "--by", "invalid grouping '" + text + "' (expected hex or stockpile)");
            }
          },
          "Group the totals by hex or by stockpile")
      ->type_name("BY");
  add_filter_options(*totals_command_, totals_args_.options.filters);

  report_command_ = app_.add_subcommand(
      "report",
      "Write the stockpiles as one HTML page with maps, tables and a search (reads from stdin if "
      "no file given)");
  add_input_option(*report_command_, report_args_.selection.file);
  // Marked required, so report without -o is refused during the parse.
  add_path_option(*report_command_, "-o,--output", "PAGE", report_args_.page,
                  "The HTML page to write")
      ->required();
  add_with_items_option(*report_command_, report_args_.selection);
  add_catalog_option(*report_command_, report_args_.selection);
  add_filter_options(*report_command_, report_args_.selection.filters);

  watch_command_ = app_.add_subcommand("watch", "Watch a .sav file for changes and output NDJSON");
  add_path_option(*watch_command_, "FILE", "", watch_args_.file, "Path to the .sav file")
      ->required();
  // default_str only sets the default that the help shows; watch_args_.poll is left as it is when
  // -p is not given.
  watch_command_->add_option("-p,--poll", watch_args_.poll, "Poll interval in seconds")
      ->type_name("POLL")
      ->default_str("1.0");
  CLI::Option* diff = add_flag(*watch_command_, "--diff", watch_args_.diff,
                               "Only output stockpiles that changed (any field)");
  exclude_each_other(diff, add_flag(*watch_command_, "--diff-items", watch_args_.diff_items,
                                    "Only output stockpiles where items changed"));
  add_path_option(*watch_command_, "--report", "PAGE", watch_args_.report,
                  "Also rewrite this HTML page after every read; an open tab reloads itself");
  add_filter_options(*watch_command_, watch_args_.filters);

  dump_command_ = app_.add_subcommand(
      "dump",
      "Output the whole save as JSON: header, every property and value, raw bytes (reads "
      "from stdin if no file given)");
  add_input_option(*dump_command_, dump_args_.file);
  add_compact_option(*dump_command_, dump_args_.compact);
  add_flag(*dump_command_, "--summary", dump_args_.summary,
           "Output per property type the values decoded and kept raw, and each raw value");

  record_command_ = app_.add_subcommand(
      "record", "Record one reading of the saves' stockpiles into a history database (SQLite)");
  add_record_options(*record_command_, record_args_);

  history_command_ = app_.add_subcommand(
      "history",
      "Output the readings of a history database, or the use and supply per day (--rates)");
  add_history_options(*history_command_, history_args_);
  add_filter_options(*history_command_, history_args_.readings.filters);

  version_command_ = app_.add_subcommand("version", "Print version information");

  help_command_ =
      app_.add_subcommand("help", "Print this message or the help of the given subcommand");
  // IsMember limits the topic to the listed names, "help" among them; help_topic_ stays empty when
  // no topic is given.
  help_command_->add_option("COMMAND", help_topic_, "The subcommand whose help to print")
      ->type_name("")
      ->check(CLI::IsMember(
          {"parse", "totals", "report", "watch", "dump", "record", "history", "version", "help"}));
}

// CLI11 takes "--flag=true" as the plain flag, and reads "--option=" as if the option's value
// were the next argument. Here a flag takes no value at all and "--option=" gives the option the
// empty text, so each "--name=value" is checked against the option it names, in the command that
// is being parsed, and handed on as two arguments. This walk also notes the command named, and
// refuses an unknown one, which CLI11 would report only as a missing subcommand.
std::vector<std::string> CommandLine::arguments_for_parser(const std::vector<std::string>& argv) {
  std::vector<std::string> arguments;
  const CLI::App* command = &app_;
  // Set when the previous argument was an option whose value comes next, so that value passes
  // through untouched even if it begins with "-" or matches a subcommand's name.
  bool is_value = false;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& argument = argv[i];
    if (is_value) {
      is_value = false;
      arguments.push_back(argument);
    } else if (argument == "--") {
      // The "--" itself and everything after it go to CLI11 unchanged, which then reads the rest
      // as positional values.
      arguments.insert(arguments.end(), argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end());
      break;
    } else if (argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      const CLI::Option* option = command->get_option_no_throw(name);
      // An unknown name, with or without "=", is passed on as it is for CLI11 to report; a known
      // name without "=", such as "--hex", marks the next argument as its value unless the option
      // is a flag.
      if (option == nullptr || equals == std::string::npos) {
        is_value = option != nullptr && !takes_no_value(*option);
        arguments.push_back(argument);
      } else if (takes_no_value(*option)) {
        // For example, "--compact=true" is refused here, where CLI11 would have taken it as the
        // plain flag.
        throw CLI::ArgumentMismatch(name + " takes no value, but was given '" +
                                    argument.substr(equals + 1) + "'");
      } else {
        // "--hex=" becomes "--hex" followed by "", so the option receives the empty text.
        arguments.push_back(name);
        arguments.push_back(argument.substr(equals + 1));
      }
    } else if (argument.size() > 1 && argument.front() == '-') {
      // A group of short flags, possibly ending in an option whose value is attached or follows.
      for (std::size_t k = 1; k < argument.size(); ++k) {
        // The letters are looked up in the current command. In watch, "-p" followed by "2" sets
        // is_value, while "-p2" does not, because its value is attached; an unknown letter ends
        // the walk.
        const CLI::Option* option = command->get_option_no_throw(std::string{'-', argument[k]});
        if (option == nullptr) break;
        if (!takes_no_value(*option)) {
          is_value = k + 1 == argument.size();
          break;
        }
      }
      arguments.push_back(argument);
    } else {
      // Before any command is named, a bare word has to be a subcommand; after that, command stays
      // on that subcommand, so later options and positionals such as FILE are looked up there.
      if (command == &app_) {
        for (const CLI::App* subcommand :
             {parse_command_, totals_command_, report_command_, watch_command_, dump_command_,
              record_command_, history_command_, version_command_, help_command_}) {
          if (subcommand->get_name() == argument) command = subcommand;
        }
        if (command == &app_) {
          throw CLI::ExtrasError("the subcommand '" + argument + "' wasn't recognized",
                                 CLI::ExitCodes::ExtrasError);
        }
        // Kept after parsing so that help and usage can speak of this command, even if CLI11
        // throws later.
        named_command_ = command;
      }
      arguments.push_back(argument);
    }
  }
  return arguments;
}

Command CommandLine::parse(const std::vector<std::string>& argv) {
  std::vector<std::string> arguments = arguments_for_parser(argv);
  // CLI11 takes the arguments last first.
  std::reverse(arguments.begin(), arguments.end());
  app_.parse(arguments);

  // Each return builds the variant from a copy of the member record.
  if (parse_command_->parsed()) return parse_args_;
  if (totals_command_->parsed()) return totals_args_;
  if (report_command_->parsed()) return report_args_;
  if (watch_command_->parsed()) return watch_args_;
  if (dump_command_->parsed()) return dump_args_;
  if (record_command_->parsed()) return record_args_;
  if (history_command_->parsed()) return history_args_;
  if (version_command_->parsed()) return VersionArgs{};
  // The caller handles CallForHelp by printing help(), which turns to help_topic_.
  if (help_command_->parsed()) throw CLI::CallForHelp();
  // Reached only when none of the declared subcommands is marked as parsed.
  throw CLI::RequiredError("a subcommand is required but one was not provided",
                           CLI::ExitCodes::RequiredError);
}

std::string CommandLine::help_of(const CLI::App& command) const {
  return formatter_->make_help(&command, name_of(command, app_), CLI::AppFormatMode::Normal);
}

std::string CommandLine::help() const {
  // Any named command other than help gets its own help; the help command gives its topic's help,
  // or the program's when no topic is given.
  if (named_command_ != help_command_) return help_of(*named_command_);
  if (help_topic_.empty()) return help_of(app_);
  // The topic has passed IsMember, so it names one of the declared subcommands.
  return help_of(*app_.get_subcommand(help_topic_));
}

std::string CommandLine::usage() const {
  // The usage line of the named command, headed by the same name that its help shows.
  return formatter_->make_usage(named_command_, name_of(*named_command_, app_));
}

}  // namespace stockrill
