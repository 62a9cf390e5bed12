#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
    if (list.empty()) return;
    if (!list.repeats_keys()) {
      // One tag for each entry, in the entries' order.
      std::size_t position = 0;
      walk(list, [&](const StoredTag& stored) { visit(position++, stored); });
      return;
    }
    std::vector<std::uint64_t> offsets(list.size());
    walk(list, [&](const StoredTag& stored) {
      offsets.at(list.position(stored.tag.name, stored.tag.index)) = stored.tag_offset;
    });
    for (std::size_t i = 0; i < offsets.size(); ++i) visit(i, *read(offsets[i]));
  }

 private:
  // Calls `each(tag)` for the tags of the non-empty `list` in the order of the
  // input, from its start to its end marker. The list was read from these
  // tags, so they read again.
  template <class Each>
  void walk(const Properties& list, Each each) {
    for (std::optional<StoredTag> stored = read(list.start()); stored;
         stored = read(stored->value_offset + stored->value_size)) {
      each(*stored);
    }
  }
  // The tag at `tag_offset`, or none at a list's end marker.
  std::optional<StoredTag> read(std::uint64_t tag_offset);
  // How many bytes the value of `tag`, at `tag_offset`, took.
  std::uint32_t value_size(std::uint64_t tag_offset, const PropertyTagFull& tag) const;

  const Save& save_;
  std::unique_ptr<ReadContext> context_;
};

}  // namespace stockrill
