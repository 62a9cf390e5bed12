#pragma once

#include <filesystem>
#include <string>

namespace stockrill {

// A path as the user gave it, as UTF-8 text for a message: on Windows the UTF-16 path converted,
// elsewhere the bytes of the path with each invalid UTF-8 sequence replaced by U+FFFD, so that
// the message stays valid UTF-8 whatever the path holds.
std::string path_display_text(const std::filesystem::path& path);

}  // namespace stockrill
