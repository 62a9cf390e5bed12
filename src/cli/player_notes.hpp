#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The lines that tell a player what went wrong, or what the command is doing, when the output or
// the error alone would not. Each is a whole line on standard error, newline included, and comes
// after every line that the command writes there anyway.
namespace stockrill::player_notes {

// After the error of a failed read of an input that does not start as every save file does.
inline constexpr std::string_view not_a_save_file =
    "Note: this file is not an Unreal Engine save file (it does not start with \"GVAS\").\n";

// After the output, when the save holds neither list of pinned map items.
inline constexpr std::string_view no_pinned_map_items =
    "Warning: this save holds no pinned map items; it may not be the save Foxhole keeps them in "
    "(the .sav file in SaveGames that changes when you pin or refresh a stockpile on the map).\n";

// On a terminal, before waiting for a save on standard input.
inline constexpr std::string_view reading_standard_input =
    "Note: no FILE given, so reading a save from standard input (Ctrl-C to stop).\n";

// On a terminal, when `watch` cannot read its file at the start; `error` is the reason.
std::string watched_file_unreadable(const std::filesystem::path& file, std::string_view error);

// On a terminal, when `watch` reads its file for the first time after that.
std::string watched_file_readable(const std::filesystem::path& file);

}  // namespace stockrill::player_notes
