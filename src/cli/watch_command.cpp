/*
 * Registers the watch subcommand. declare_watch binds each command-line option onto a WatchArgs,
 * and watch_command pairs the name and summary with declare_command over WatchArgs, declare_watch
 * and run_watch. The options that only shape the HTML page (--targets, --now, --catalog,
 * --stale-after) are rejected unless --report is given, and --diff cannot be combined with
 * --diff-items.
 */
#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/watch/watch.hpp"

namespace stockrill {
namespace {

void declare_watch(CLI::App& command, WatchArgs& args) {
  add_saves_option(command, args.selection.input)
      ->required()
      ->description("Paths to .sav files or directories of them; several are merged");
  command.add_option("-p,--poll", args.poll, "Poll interval in seconds")
      ->type_name("POLL")
      ->default_str("1.0");
  CLI::Option* diff =
      add_flag(command, "--diff", args.diff, "Only output stockpiles that changed (any field)");
  // The two diff modes are mutually exclusive, so giving both flags is a command-line error.
  exclude_each_other(diff, add_flag(command, "--diff-items", args.diff_items,
                                    "Only output stockpiles where items changed"));
  // Kept as a pointer so the page-only options below can declare needs(report).
  CLI::Option* report =
      add_path_option(command, "--report", "PAGE", args.report,
                      "Also rewrite this HTML page after every read; an open tab reloads itself");
  add_path_option(command, "--targets", "TARGETS", args.targets,
                  "The regiment's targets (JSON), whose needs the page shows")
      ->needs(report);
  add_catalog_option(command, args.selection);
  add_time_option(command, "--now", "The time that the page's ages count from (default: now)",
                  [&args](Timestamp time) { args.now = time; })
      ->needs(report);
  add_stale_after_option(command, args.stale_after_hours);
  // These two options are added by the shared helpers above, so their dependency on --report is
  // attached afterwards by looking them up by name; this loop has to come after add_catalog_option
  // and add_stale_after_option.
  for (const char* page_option : {"--catalog", "--stale-after"}) {
    command.get_option(page_option)->needs(report);
  }
  // --history works on its own and does not need --report.
  add_path_option(command, "--history", "DB", args.history,
                  "Also record every read into this history database (SQLite); created when "
                  "missing");
  add_filter_options(command, args.selection.filters);
}

}  // namespace

extern const Command watch_command{"watch", "Watch a .sav file for changes and output NDJSON",
                                   declare_command<WatchArgs, declare_watch, run_watch>};

}  // namespace stockrill
