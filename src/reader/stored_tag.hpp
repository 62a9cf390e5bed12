#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "reader/properties.hpp"
#include "reader/property_tag.hpp"

namespace stockrill {

class ReadContext;
struct Save;

// A property's tag as the save stores it, where it starts, where the value
// after it starts and how many bytes the value took (the tag's size unless the
// save says otherwise).
struct StoredTag {
  PropertyTagFull tag;
  std::uint64_t tag_offset = 0;
  std::uint64_t value_offset = 0;
  std::uint32_t value_size = 0;
};

// Reads the tags of a save's properties again from its input, for what shows
// the whole type of each value; the tree itself keeps only where each list
// starts. The tags' texts live as long as the reader and the save.
class StoredTagReader {
 public:
  explicit StoredTagReader(const Save& save);
  ~StoredTagReader();
  StoredTagReader(const StoredTagReader&) = delete;
  StoredTagReader& operator=(const StoredTagReader&) = delete;

  // Calls `visit(position, tag)` for each entry of `list` (a list of the
  // save), in the entries' order, with its tag read again. Each tag follows
  // the value before it; an entry whose key the input gives more than once has
  // the tag of its last value, as it has that value. An array of structs of a
  // save that names their type in an inner tag gets that type, when the inner
  // tag reads as one.
  template <class Visit>
  void each_tag(const Properties& list, Visit visit) {
    if (list.repeats_keys()) {
      const std::vector<std::uint64_t> offsets = tag_offsets(list);
      for (std::size_t i = 0; i < offsets.size(); ++i) visit(i, read(offsets[i]));
      return;
    }
    std::uint64_t tag_offset = list.start();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const StoredTag stored = read(tag_offset);
      tag_offset = stored.value_offset + stored.value_size;
      visit(i, stored);
    }
  }

 private:
  // Where the tag of each entry of `list` starts, in the entries' order: the
  // list's tags walked again from its start, the last of a repeated key's.
  std::vector<std::uint64_t> tag_offsets(const Properties& list);
  StoredTag read(std::uint64_t tag_offset);
  // How many bytes the value of `tag`, at `tag_offset`, took.
  std::uint32_t value_size(std::uint64_t tag_offset, const PropertyTagFull& tag) const;

  const Save& save_;
  std::unique_ptr<ReadContext> context_;
};

}  // namespace stockrill
