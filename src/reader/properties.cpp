#include "reader/properties.hpp"

#include <functional>

#include "reader/property.hpp"

namespace stockrill {

namespace {

// Short lists, the common case inside structs, are scanned; an index pays off
// only beyond this length.
constexpr std::size_t kIndexedFrom = 16;
constexpr std::size_t kNotFound = SIZE_MAX;

std::size_t hash_key(std::string_view name, std::uint32_t index) {
  return std::hash<std::string_view>{}(name) ^ (std::size_t{index} * 0x9E3779B97F4A7C15ull);
}

}  // namespace

Properties::Properties() = default;
Properties::Properties(const Properties& other)
    : entries_(other.entries_),
      slots_(other.slots_ ? std::make_unique<std::vector<std::uint32_t>>(*other.slots_) : nullptr) {
}
Properties::Properties(Properties&&) noexcept = default;
Properties& Properties::operator=(const Properties& other) {
  if (this != &other) *this = Properties(other);
  return *this;
}
Properties& Properties::operator=(Properties&&) noexcept = default;
Properties::~Properties() = default;

void Properties::reserve(std::size_t count) { entries_.reserve(count); }

bool operator==(const Properties& a, const Properties& b) { return a.entries_ == b.entries_; }

std::size_t Properties::size() const { return entries_.size(); }
const PropertyEntry& Properties::operator[](std::size_t position) const {
  return entries_[position];
}
const PropertyEntry* Properties::begin() const { return entries_.data(); }
const PropertyEntry* Properties::end() const { return entries_.data() + entries_.size(); }

const Property* Properties::find(std::string_view name, std::uint32_t index) const {
  std::size_t position = find_position(name, index);
  return position == kNotFound ? nullptr : &entries_[position].value;
}

std::size_t Properties::find_position(std::string_view name, std::uint32_t index) const {
  if (!slots_) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].key.index == index && entries_[i].key.name == name) return i;
    }
    return kNotFound;
  }
  const std::vector<std::uint32_t>& slots = *slots_;
  std::size_t mask = slots.size() - 1;
  for (std::size_t slot = hash_key(name, index) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t stored = slots[slot];
    if (stored == 0) return kNotFound;
    const PropertyKey& key = entries_[stored - 1].key;
    if (key.index == index && key.name == name) return stored - 1;
  }
}

void Properties::insert(PropertyKey key, Property value) {
  std::size_t position = find_position(key.name, key.index);
  if (position != kNotFound) {
    entries_[position].value = std::move(value);
    return;
  }
  entries_.push_back(PropertyEntry{std::move(key), std::move(value)});
  if (entries_.size() < kIndexedFrom) return;
  if (!slots_ || entries_.size() * 2 > slots_->size()) {
    rebuild_index();
    return;
  }
  std::vector<std::uint32_t>& slots = *slots_;
  std::size_t mask = slots.size() - 1;
  const PropertyKey& added = entries_.back().key;
  std::size_t slot = hash_key(added.name, added.index) & mask;
  while (slots[slot] != 0) slot = (slot + 1) & mask;
  slots[slot] = static_cast<std::uint32_t>(entries_.size());
}

void Properties::rebuild_index() {
  std::size_t capacity = 32;
  while (capacity < entries_.size() * 4) capacity *= 2;
  slots_ = std::make_unique<std::vector<std::uint32_t>>(capacity, 0);
  std::vector<std::uint32_t>& slots = *slots_;
  std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const PropertyKey& key = entries_[i].key;
    std::size_t slot = hash_key(key.name, key.index) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

}  // namespace stockrill
