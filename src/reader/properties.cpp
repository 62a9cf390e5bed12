#include "reader/properties.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "reader/arena.hpp"
#include "reader/property.hpp"

namespace stockrill {

namespace {

// Short lists, the common case inside structs, are scanned; sorting pays off
// only beyond this length.
constexpr std::size_t kSortedFrom = 16;

// Keys in the order of a sorted list: by name, then by index.
bool key_less(const PropertyKey& a, const PropertyKey& b) {
  int order = a.name().compare(b.name());
  return order != 0 ? order < 0 : a.index < b.index;
}

// A list's storage: where it starts in the input, its entries, then as many
// positions as `positions` says.
static_assert(sizeof(std::uint64_t) % alignof(PropertyEntry) == 0);
static_assert(sizeof(PropertyEntry) % alignof(std::uint32_t) == 0);

PropertyEntry* allocate_list(Arena& arena, std::uint64_t start,
                             std::span<const PropertyEntry> entries, std::size_t positions) {
  auto* storage = static_cast<std::byte*>(
      arena.allocate(sizeof(std::uint64_t) + entries.size() * sizeof(PropertyEntry) +
                         positions * sizeof(std::uint32_t),
                     alignof(PropertyEntry)));
  std::memcpy(storage, &start, sizeof start);
  std::memcpy(storage + sizeof start, entries.data(), entries.size() * sizeof(PropertyEntry));
  return std::launder(reinterpret_cast<PropertyEntry*>(storage + sizeof start));
}

}  // namespace

Properties Properties::build(Arena& arena, std::uint64_t start, std::span<PropertyEntry> entries) {
  const std::size_t count = entries.size();
  if (count == 0) return {};
  if (count < kSortedFrom) {
    // Each key is looked for among the ones kept before it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t j = 0;
      while (j < kept && !(entries[j].key == entries[i].key)) ++j;
      if (j < kept) {
        entries[j] = entries[i];
      } else {
        entries[kept++] = entries[i];
      }
    }
    return {allocate_list(arena, start, entries.first(kept), 0), static_cast<std::uint32_t>(kept),
            kept < count};
  }

  // Positions sorted by key, equal keys in file order: the first of a run of
  // equal keys keeps its place and takes the value of the last.
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return key_less(entries[a].key, entries[b].key);
  });
  std::vector<bool> dropped(count, false);
  for (std::size_t run = 0; run < count;) {
    std::size_t last = run;
    while (last + 1 < count && entries[order[last + 1]].key == entries[order[run]].key) ++last;
    if (last != run) {
      entries[order[run]] = entries[order[last]];
      for (std::size_t k = run + 1; k <= last; ++k) dropped[order[k]] = true;
    }
    run = last + 1;
  }

  // The kept entries in file order, then their positions in key order.
  std::vector<std::uint32_t> new_position(count);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (dropped[i]) continue;
    new_position[i] = static_cast<std::uint32_t>(kept);
    entries[kept++] = entries[i];
  }
  PropertyEntry* stored = allocate_list(arena, start, entries.first(kept), kept);
  auto* sorted = reinterpret_cast<std::uint32_t*>(stored + kept);
  std::size_t next = 0;
  for (std::uint32_t position : order) {
    if (!dropped[position]) sorted[next++] = new_position[position];
  }
  return {stored, static_cast<std::uint32_t>(kept), kept < count};
}

const std::uint32_t* Properties::sorted() const {
  return reinterpret_cast<const std::uint32_t*>(entries_ + size_);
}

std::uint64_t Properties::start() const {
  if (entries_ == nullptr) return 0;
  std::uint64_t start = 0;
  std::memcpy(&start, reinterpret_cast<const std::byte*>(entries_) - sizeof start, sizeof start);
  return start;
}

std::size_t Properties::position(std::string_view name, std::uint32_t index) const {
  const PropertyKey wanted(index, name);
  if (size_ < kSortedFrom) {
    for (std::size_t at = 0; at < size_; ++at) {
      if (entries_[at].key == wanted) return at;
    }
    return size_;
  }
  const std::uint32_t* first = sorted();
  const std::uint32_t* found = std::lower_bound(
      first, first + size_, wanted, [&](std::uint32_t position, const PropertyKey& key) {
        return key_less(entries_[position].key, key);
      });
  if (found == first + size_ || !(entries_[*found].key == wanted)) return size_;
  return *found;
}

const Property* Properties::find(std::string_view name, std::uint32_t index) const {
  const std::size_t at = position(name, index);
  return at == size_ ? nullptr : &entries_[at].value;
}

bool operator==(const Properties& a, const Properties& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace stockrill
