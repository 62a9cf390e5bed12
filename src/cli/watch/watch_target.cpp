#include "cli/watch/watch_target.hpp"

#include <span>
#include <vector>

namespace stockrill {
namespace {

using std::filesystem::path;

// The components of `file` without the empty one of a trailing separator and without "."
// except in front, so "a/./b/" reads as "a", "b".
std::vector<path> components_of(const path& file) {
  std::vector<path> parts;
  for (const path& part : file) {
    if (part.empty()) continue;
    if (part == "." && !parts.empty()) continue;
    parts.push_back(part);
  }
  return parts;
}

bool is_root(const path& part) {
  return part.has_root_name() || part.has_root_directory();
}

}  // namespace

path watch_target(const path& file) {
  const std::vector<path> parts = components_of(file);
  if (parts.empty() || is_root(parts.back())) return file;
  path parent;
  for (const path& part : std::span(parts).first(parts.size() - 1)) parent /= part;
  return parent.empty() ? path(".") : parent;
}

path directory_path(const path& directory) {
  path rebuilt;
  for (const path& part : components_of(directory)) rebuilt /= part;
  return rebuilt.empty() ? directory : rebuilt;
}

std::optional<path> final_name(const path& file) {
  const std::vector<path> parts = components_of(file);
  if (parts.empty()) return std::nullopt;
  const path& last = parts.back();
  if (is_root(last) || last == "." || last == "..") return std::nullopt;
  return last;
}

}  // namespace stockrill
