#pragma once

#include <cstdint>
#include <span>

namespace stockrill::bench {

// Walks every property tag of a save held in memory and builds nothing: the
// header, then the root property list, descending into each value that is a
// struct holding a property list (alone, or as the elements of an array, set or
// map) and skipping every other value by its tag's size. No reader of the format
// can do less, so this is the floor a reader's time is measured against.
//
// The walk has its own cursor and knows nothing of the reader's types. It
// returns the number of tags in the save as a reader's tree holds them (end
// markers, the inner tags of arrays, the tags of removed map keys and those
// inside a value that cannot be walked within its size not counted), and throws
// std::runtime_error when a tag of the root list runs past the end of the save.
std::uint64_t walk_tags(std::span<const std::uint8_t> save);

}  // namespace stockrill::bench
