#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The paths by which the dump summary names a property.
namespace stockrill {

// One step of a path to a property: a root property's position, a nested property's name and
// array index, the way into a property's value, or an element of an array, set or map column.
struct PathStep {
  enum class Kind { Root, Name, Value, Element };
  Kind kind;
  std::uint64_t number = 0;  // Root, Element: the position; Name: the array index
  std::string_view text{};   // Name: the name; Element: "", ".key" or ".value"
};

// Bounds on a path's text, so that a finding costs a bounded text however deep and long-named
// its ancestors are: a longer name is cut, and the middle of a deeper path is left out.
inline constexpr std::size_t kPathNameBytes = 64;
inline constexpr std::size_t kPathHeadSteps = 8;
inline constexpr std::size_t kPathTailSteps = 16;

// Paths name a root property by its position, properties[3]; a nested one by its name, .Foo
// (.Foo[2] for array index 2); the way into a value is .value, then [i] for an element and
// [i].key or [i].value for a map entry. A name longer than 64 bytes is cut, ending in "…";
// a path of more than 24 steps keeps its first 8 and last 16, with ".…" between them.
std::string path_text(const std::vector<PathStep>& steps);

}  // namespace stockrill
