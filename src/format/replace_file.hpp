#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace stockrill {

// Writes `contents` to `path` through a temporary file in the same directory that is renamed over
// `path` once complete, so that a reader of `path` sees the old file or the new one, never a part
// of one. Gives the platform's description of a failure; the temporary file is then removed.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view contents);

}  // namespace stockrill
