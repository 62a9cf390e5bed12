#pragma once

#include <filesystem>
#include <optional>

namespace stockrill {

// The directory whose entries tell of changes to `file`: its parent ("." for a bare file name),
// or `file` itself when it has no parent (a root). Relative paths stay relative.
std::filesystem::path watch_target(const std::filesystem::path& file);

// A directory as the notifier is given it: `directory` without trailing separators and "."
// components except in front, so that it is spelt as `watch_target` spells a file's directory.
std::filesystem::path directory_path(const std::filesystem::path& directory);

// The final component of `file` when that is a name; absent for a root and for a path ending
// in ".." or made of "." alone. Trailing separators and "." components are passed over.
std::optional<std::filesystem::path> final_name(const std::filesystem::path& file);

}  // namespace stockrill
