#pragma once

#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>

namespace stockrill {

// Opens a file for binary reading, or gives the platform's description of why it could not be
// opened. On Windows the file is opened sharing delete and write access: the game saves by
// renaming a new file over the old one, and that rename goes through while we read.
std::expected<std::FILE*, std::string> open_for_reading(const std::filesystem::path& path);

}  // namespace stockrill
