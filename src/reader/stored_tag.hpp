#pragma once

#include <cstdint>
#include <memory>

#include "reader/property_tag.hpp"

namespace stockrill {

class ReadContext;
struct PropertyEntry;
struct Save;

// A property's tag as the save stores it, where the value after it starts and
// how many bytes the value took (the tag's size unless the save says otherwise).
struct StoredTag {
  PropertyTagFull tag;
  std::uint64_t value_offset = 0;
  std::uint32_t value_size = 0;
};

// Reads the tags of a save's properties again from its input, for what shows
// the whole type of each value; the tree itself keeps only where each tag is.
// The tags' texts live as long as the reader and the save.
class StoredTagReader {
 public:
  explicit StoredTagReader(const Save& save);
  ~StoredTagReader();
  StoredTagReader(const StoredTagReader&) = delete;
  StoredTagReader& operator=(const StoredTagReader&) = delete;

  // The tag of `entry`. An array of structs of a save that names their type
  // in an inner tag gets that type, when the inner tag reads as one.
  StoredTag read(const PropertyEntry& entry);

 private:
  const Save& save_;
  std::unique_ptr<ReadContext> context_;
};

}  // namespace stockrill
