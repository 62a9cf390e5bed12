/*
 * Builds the two notes about the watched file, with the path in display form; each one is a whole
 * line ending in a newline.
 */
#include "cli/player_notes.hpp"

#include "format/path_text.hpp"

namespace stockrill::player_notes {

std::string watched_file_unreadable(const std::filesystem::path& file, std::string_view error) {
  return "Note: " + path_display_text(file) + " cannot be read yet (" + std::string(error) +
         "); watching for it to change.\n";
}

std::string watched_file_readable(const std::filesystem::path& file) {
  return "Note: " + path_display_text(file) + " can be read now.\n";
}

}  // namespace stockrill::player_notes
