#include "cli/watch/watch.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "cli/player_notes.hpp"
#include "cli/standard_streams.hpp"
#include "cli/watch/change_records.hpp"
#include "cli/watch/channel.hpp"
#include "cli/watch/directory_notifier.hpp"
#include "cli/watch/interrupt_handler.hpp"
#include "cli/watch/watch_target.hpp"
#include "cli/watch/watch_timing.hpp"
#include "format/path_text.hpp"
#include "report/report_page.hpp"
#include "stockpiles/parse.hpp"
#include "stockpiles/stockpile_json.hpp"

namespace stockrill {
namespace {

std::optional<DiffMode> diff_mode(const WatchArgs& args) {
  if (args.diff) return DiffMode::AnyField;
  if (args.diff_items) return DiffMode::ItemsOnly;
  return std::nullopt;
}

// What the run and its interrupt handler share; the handler outlives the run.
struct RunState {
  std::atomic<bool> keep_running{true};
  std::atomic<bool> writing_output{false};
  std::atomic<bool> finished{false};
};

// The whole line goes out at once, so a reader never sees part of it. A failed write ends the
// watch, as it ends `parse`: quietly once the reader of the output has gone.
std::expected<void, CliError> print_stockpiles(RunState& state,
                                               const std::vector<Stockpile>& stockpiles) {
  std::string line = write_stockpiles(stockpiles, JsonStyle::Compact);
  line.push_back('\n');
  state.writing_output.store(true);
  std::expected<void, CliError> written = write_standard_output(line);
  state.writing_output.store(false);
  return written;
}

// Ctrl-C ends the run at the loop's next turn. A write to standard output that nobody reads (a
// full pipe) may never return to it, so once such a write has held the run for a while after the
// interrupt, the process ends from here, with the success of an interrupted watch. No file is
// being written meanwhile: the report page is written between the lines, never during one.
void end_on_interrupt(RunState& state) {
  using namespace std::chrono_literals;
  state.keep_running.store(false);
  int writing_checks = 0;
  while (!state.finished.load()) {
    writing_checks = state.writing_output.load() ? writing_checks + 1 : 0;
    if (writing_checks > 5) std::_Exit(0);
    std::this_thread::sleep_for(100ms);
  }
}

void print_watch_error(const std::string& description) {
  write_standard_error("Watch error: " + description + "\n");
}

// How often an open tab of the report page reloads itself.
constexpr int report_reload_seconds = 5;

// The whole page of each read, whatever the diff options print.
void write_report(const WatchArgs& args, const std::vector<Stockpile>& stockpiles) {
  const std::expected<void, std::string> saved = save_report_page(
      *args.report, std::span(&args.file, 1), stockpiles, nullptr, report_reload_seconds);
  if (!saved) print_watch_error(saved.error());
}

// A FIFO, a device, a directory: what a save is never written as, and what a read could wait on
// forever, unseen by Ctrl-C. A path that does not exist (yet) is no such file.
bool is_special_file(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  return !error && status.type() != std::filesystem::file_type::regular;
}

// The stockpiles of the file that pass the filters, or why the file could not be read. A failed
// read (the game may be halfway through writing the file) prints nothing, and the next change
// tries again.
std::expected<std::vector<Stockpile>, std::string> read_stockpiles(const WatchArgs& args) {
  auto stockpiles = parse_file(args.file, nullptr, FileKinds::RegularOnly);
  if (!stockpiles) return std::unexpected(stockpiles.error().to_string());
  return apply_filters(std::move(*stockpiles), args.filters, false);
}

// The file that a save which is a symbolic link leads to, through every link: the game writes
// there, and only that file's directory hears of it. Absent for a save that is no link.
std::optional<std::filesystem::path> link_destination(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_symlink(file, error)) return std::nullopt;
  std::filesystem::path destination = std::filesystem::weakly_canonical(file, error);
  if (error) return std::nullopt;
  return destination;
}

bool concerns_target(const std::vector<NotifierEvent>& events,
                     const std::vector<std::optional<std::filesystem::path>>& target_names) {
  return std::ranges::any_of(events, [&](const NotifierEvent& event) {
    if (event.kind != EventKind::Settled) return false;
    const std::optional<std::filesystem::path> name = final_name(event.path);
    return std::ranges::any_of(target_names, [&](const auto& target_name) {
      if (!name || !target_name) return !name && !target_name;
      return name->native() == target_name->native();
    });
  });
}

// Prints the stockpiles of each read until an interrupt or a failed write ends the run.
std::expected<void, CliError> watch_until_interrupted(const WatchArgs& args, RunState& state) {
  const std::optional<DiffMode> mode = diff_mode(args);
  PreviousByKey previous_by_key;

  // A person at a terminal hears once that the file cannot be read yet (a mistyped name, say),
  // and once that it can, where the output alone would stay silent.
  bool note_when_readable = false;
  if (auto stockpiles = read_stockpiles(args)) {
    if (args.report) write_report(args, *stockpiles);
    if (auto printed = print_stockpiles(state, *stockpiles); !printed) return printed;
    if (mode) seed_previous(previous_by_key, std::move(*stockpiles));
  } else if (standard_error_is_terminal()) {
    write_standard_error(player_notes::watched_file_unreadable(args.file, stockpiles.error()));
    note_when_readable = true;
  }

  auto [sender, receiver] = make_channel<WatchBatch>();
  auto notifier = DirectoryNotifier::create(debounce_period_ms(args.poll), std::move(sender));
  if (!notifier) return std::unexpected(CliError{"Failed to create watcher: " + notifier.error()});
  if (auto watching = notifier->watch(watch_target(args.file)); !watching) {
    return std::unexpected(CliError{"Failed to watch path: " + watching.error()});
  }
  std::vector<std::optional<std::filesystem::path>> target_names{final_name(args.file)};
  if (const std::optional<std::filesystem::path> destination = link_destination(args.file)) {
    // A link that leads nowhere yet is still watched through its own directory.
    if (notifier->watch(watch_target(*destination)))
      target_names.push_back(final_name(*destination));
  }

  while (state.keep_running.load()) {
    if (auto open = check_standard_output(); !open) return open;
    const auto deadline = receive_deadline(std::chrono::steady_clock::now());
    auto batch = deadline ? receiver.receive_until(*deadline) : receiver.receive();
    if (!batch) {
      if (batch.error() == ReceiveFailure::Closed) break;
      continue;
    }
    if (const auto* error = std::get_if<NotifierError>(&*batch)) {
      print_watch_error(error->description);
      continue;
    }
    if (!concerns_target(std::get<std::vector<NotifierEvent>>(*batch), target_names)) continue;

    auto stockpiles = read_stockpiles(args);
    if (!stockpiles) continue;
    if (note_when_readable) {
      write_standard_error(player_notes::watched_file_readable(args.file));
      note_when_readable = false;
    }
    if (args.report) write_report(args, *stockpiles);
    std::expected<void, CliError> printed;
    if (!mode) {
      printed = print_stockpiles(state, *stockpiles);
    } else if (const std::vector<Stockpile> changed =
                   changed_stockpiles(std::move(*stockpiles), previous_by_key, *mode);
               !changed.empty()) {
      printed = print_stockpiles(state, changed);
    }
    if (!printed) return printed;
  }
  return {};
}

}  // namespace

std::expected<void, CliError> run_watch(const WatchArgs& args) {
  if (is_special_file(args.file)) {
    return std::unexpected(CliError{"Not a regular file: " + path_display_text(args.file)});
  }
  const auto state = std::make_shared<RunState>();
  if (auto installed = install_interrupt_handler([state] { end_on_interrupt(*state); });
      !installed) {
    return std::unexpected(CliError{"Error setting Ctrl-C handler: " + installed.error()});
  }
  std::expected<void, CliError> result = watch_until_interrupted(args, *state);
  state->finished.store(true);
  return result;
}

}  // namespace stockrill
