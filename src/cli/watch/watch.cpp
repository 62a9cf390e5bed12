#include "cli/watch/watch.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <numeric>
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
#include "cli/watch/watch_page.hpp"
#include "cli/watch/watch_timing.hpp"
#include "cli/watch/watched_saves.hpp"
#include "format/path_text.hpp"
#include "format/text_sink.hpp"
#include "format/timestamp.hpp"
#include "history/history.hpp"
#include "history/record_picture.hpp"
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

// The line goes out in chunks as it is produced; a reader of lines waits for its end. A failed
// write ends the watch, as it ends `parse`: quietly once the reader of the output has gone.
std::expected<void, CliError> print_stockpiles(RunState& state,
                                               const std::vector<Stockpile>& stockpiles) {
  state.writing_output.store(true);
  std::expected<void, CliError> written = write_standard_output([&](TextSink& out) {
    write_stockpiles(out, stockpiles, JsonStyle::Compact, nullptr);
    out.write("\n");
  });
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

// A FIFO, a device: what a save is never written as, and what a read could wait on forever,
// unseen by Ctrl-C. A path that does not exist (yet) is no such file, and a directory stands for
// its saves.
bool is_special_file(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  return !error && status.type() != std::filesystem::file_type::regular &&
         status.type() != std::filesystem::file_type::directory;
}

// Where each read of the watch goes: the history, the page, and the line of the picture or of
// what changed in it.
class WatchOutput {
 public:
  WatchOutput(const WatchArgs& args, RunState& state, History* history, const WatchPage* page)
      : args_(args), state_(state), history_(history), page_(page) {}

  // Records the read, rewrites the page and prints the line, in that order: once the line is
  // out, the history and the page hold the read.
  std::expected<void, CliError> publish(const WatchedSaves& saves) {
    std::vector<Stockpile> picture = saves.picture();
    if (history_ != nullptr) {
      const std::expected<RecordSummary, HistoryError> recorded =
          record_picture(*history_, clock_now().seconds, picture, saves.lone_source());
      if (!recorded) print_watch_error(recorded.error().message);
    }
    std::vector<Stockpile> stockpiles =
        apply_filters(std::move(picture), args_.selection.filters, false);
    if (page_ != nullptr) {
      const std::expected<void, std::string> written = page_->write(stockpiles, saves.paths());
      if (!written) print_watch_error(written.error());
    }
    const std::optional<DiffMode> mode = diff_mode(args_);
    if (!printed_once_ || !mode) {
      printed_once_ = true;
      std::expected<void, CliError> printed = print_stockpiles(state_, stockpiles);
      if (mode) seed_previous(previous_by_key_, std::move(stockpiles));
      return printed;
    }
    const std::vector<Stockpile> changed =
        changed_stockpiles(std::move(stockpiles), previous_by_key_, *mode);
    if (changed.empty()) return {};
    return print_stockpiles(state_, changed);
  }

 private:
  const WatchArgs& args_;
  RunState& state_;
  History* history_;
  const WatchPage* page_;
  PreviousByKey previous_by_key_;
  bool printed_once_ = false;
};

struct ReadOutcome {
  bool any_read = false;
  // Why the last save that could not be read could not.
  std::optional<SaveWarning> failure{};
};

// Reads the saves given, each once. Of several saves, each that cannot be read (a member's game
// may be halfway through writing it) gets a watch error line; the one file of a watch is silent,
// and the next change tries again.
ReadOutcome read_saves_of(WatchedSaves& saves, std::span<const std::size_t> indices) {
  ReadOutcome outcome;
  for (const std::size_t index : indices) {
    std::expected<void, SaveWarning> read = saves.read(index);
    if (read) {
      outcome.any_read = true;
      continue;
    }
    if (saves.several()) print_watch_error(read.error().text());
    outcome.failure = std::move(read.error());
  }
  return outcome;
}

std::vector<std::size_t> all_saves(const WatchedSaves& saves) {
  std::vector<std::size_t> indices(saves.size());
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  return indices;
}

// Hands the directories that the saves need to the notifier. A required one (they all come at
// the start) that cannot be watched ends the run. A link's destination may lead nowhere yet:
// its link is still watched through its own directory.
std::expected<void, CliError> watch_directories(DirectoryNotifier& notifier, WatchedSaves& saves) {
  for (const WatchedDirectory& directory : saves.take_new_directories()) {
    std::expected<void, std::string> watching = notifier.watch(directory.path);
    if (!watching && directory.required) {
      return std::unexpected(CliError{"Failed to watch path: " + watching.error()});
    }
  }
  return {};
}

// Prints the stockpiles of each read until an interrupt or a failed write ends the run.
std::expected<void, CliError> watch_until_interrupted(const WatchArgs& args, RunState& state,
                                                      WatchOutput& output) {
  WatchedSaves saves(args.selection.input.files);
  for (const SaveWarning& warning : saves.warnings()) print_watch_error(warning.text());

  // A person at a terminal hears once that the one file cannot be read yet (a mistyped name,
  // say), and once that it can, where the output alone would stay silent.
  bool note_when_readable = false;
  if (const ReadOutcome first = read_saves_of(saves, all_saves(saves)); first.any_read) {
    if (auto printed = output.publish(saves); !printed) return printed;
  } else if (!saves.several() && first.failure && standard_error_is_terminal()) {
    write_standard_error(player_notes::watched_file_unreadable(args.selection.input.files.front(),
                                                               first.failure->message));
    note_when_readable = true;
  }

  auto [sender, receiver] = make_channel<WatchBatch>();
  auto notifier = DirectoryNotifier::create(debounce_period_ms(args.poll), std::move(sender));
  if (!notifier) return std::unexpected(CliError{"Failed to create watcher: " + notifier.error()});
  if (auto watching = watch_directories(*notifier, saves); !watching) return watching;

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
    const std::vector<std::size_t> changed =
        saves.changed_by(std::get<std::vector<NotifierEvent>>(*batch));
    if (auto watching = watch_directories(*notifier, saves); !watching) return watching;
    if (!read_saves_of(saves, changed).any_read) continue;
    if (note_when_readable) {
      write_standard_error(player_notes::watched_file_readable(args.selection.input.files.front()));
      note_when_readable = false;
    }
    if (auto printed = output.publish(saves); !printed) return printed;
  }
  return {};
}

}  // namespace

std::expected<void, CliError> run_watch(const WatchArgs& args) {
  for (const std::filesystem::path& file : args.selection.input.files) {
    if (is_special_file(file)) {
      return std::unexpected(CliError{"Not a regular file: " + path_display_text(file)});
    }
  }
  // The page's files first: a wrong one is refused before the history is made.
  std::optional<WatchPage> page;
  if (args.report) {
    std::expected<WatchPage, CliError> loaded = WatchPage::load(args);
    if (!loaded) return std::unexpected(loaded.error());
    page.emplace(std::move(*loaded));
  }
  std::optional<History> history;
  if (args.history) {
    std::expected<History, HistoryError> opened =
        History::open(*args.history, History::Access::Record);
    if (!opened) return std::unexpected(CliError{opened.error().message});
    history = std::move(*opened);
  }
  const auto state = std::make_shared<RunState>();
  if (auto installed = install_interrupt_handler([state] { end_on_interrupt(*state); });
      !installed) {
    return std::unexpected(CliError{"Error setting Ctrl-C handler: " + installed.error()});
  }
  WatchOutput output(args, *state, history ? &*history : nullptr, page ? &*page : nullptr);
  std::expected<void, CliError> result = watch_until_interrupted(args, *state, output);
  state->finished.store(true);
  return result;
}

}  // namespace stockrill
