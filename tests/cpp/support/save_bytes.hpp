#pragma once

// A tiny builder of save-file bytes for unit tests: little-endian primitives,
// the format's strings, headers and property tags of both forms.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace stockrill::test {

class Bytes {
 public:
  Bytes() = default;
  Bytes(std::initializer_list<std::uint8_t> bytes) : data_(bytes) {}

  template <class T>
  Bytes& put(T value) {
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    data_.insert(data_.end(), raw, raw + sizeof(T));
    return *this;
  }
  Bytes& u8(std::uint8_t v) { return put(v); }
  Bytes& u16(std::uint16_t v) { return put(v); }
  Bytes& u32(std::uint32_t v) { return put(v); }
  Bytes& i32(std::int32_t v) { return put(v); }
  Bytes& u64(std::uint64_t v) { return put(v); }
  Bytes& i64(std::int64_t v) { return put(v); }
  Bytes& f32(float v) { return put(v); }
  Bytes& f64(double v) { return put(v); }
  Bytes& guid(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return u32(a).u32(b).u32(c).u32(d);
  }
  // A string as the format stores 8-bit text: length including the terminator.
  Bytes& str(std::string_view text) {
    if (text.empty()) return i32(0);
    i32(static_cast<std::int32_t>(text.size() + 1));
    data_.insert(data_.end(), text.begin(), text.end());
    return u8(0);
  }
  // A string stored as UTF-16 code units: negative length including the terminator.
  Bytes& str16(std::u16string_view units) {
    i32(-static_cast<std::int32_t>(units.size() + 1));
    for (char16_t unit : units) u16(static_cast<std::uint16_t>(unit));
    return u16(0);
  }
  Bytes& raw(const Bytes& other) {
    data_.insert(data_.end(), other.data_.begin(), other.data_.end());
    return *this;
  }
  Bytes& raw(std::string_view bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  std::size_t size() const { return data_.size(); }
  const std::vector<std::uint8_t>& data() const { return data_; }
  Bytes prefix(std::size_t length) const {
    Bytes cut;
    cut.data_.assign(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(length));
    return cut;
  }

 private:
  std::vector<std::uint8_t> data_;
};

struct Engine {
  std::uint16_t major = 4;
  std::uint16_t minor = 27;

  bool at_least(unsigned want_major, unsigned want_minor) const {
    return major > want_major || (major == want_major && minor >= want_minor);
  }
};

// A header up to and including the save-game type (and the byte after it from 5.4).
inline Bytes header(Engine engine, std::uint32_t save_game_version = 2) {
  Bytes b;
  b.raw("GVAS").u32(save_game_version).u32(522);
  if (save_game_version != 0 && save_game_version != 1 && save_game_version != 2 &&
      save_game_version != 34) {
    b.u32(1009);
  }
  b.u16(engine.major).u16(engine.minor).u16(0).u32(12345).str("++UE4+Release");
  if (engine.at_least(4, 12)) {
    b.u32(3).u32(1).guid(1, 2, 3, 4).i32(7);
  }
  b.str("/Script/Test.TestSave");
  if (engine.at_least(5, 4)) b.u8(0);
  return b;
}

// An older-form tag followed by its value; `fields` are the type-specific tag
// fields, and the size is the value's length unless given.
inline Bytes older_property(Engine engine, std::string_view name, std::string_view type,
                            const Bytes& fields, const Bytes& value, std::uint32_t index = 0,
                            std::int64_t size = -1) {
  Bytes b;
  b.str(name).str(type);
  b.u32(size < 0 ? static_cast<std::uint32_t>(value.size()) : static_cast<std::uint32_t>(size));
  b.u32(index).raw(fields);
  if (engine.at_least(4, 12)) b.u8(0);
  return b.raw(value);
}

// The tag an older-form array of structs carries between its count and its
// elements (engines 4.12 to 5.3); only its struct type name is used.
inline Bytes inner_struct_tag(std::string_view struct_name) {
  Bytes b;
  b.str("Inner").str("StructProperty").u32(0).u32(0).str(struct_name).guid(0, 0, 0, 0);
  return b.u8(0);
}

// A node of the type-name tree that tags of engine 5.4 and later carry.
struct TypeNode {
  std::string name;
  std::vector<TypeNode> parameters = {};
};

inline Bytes type_tree(const TypeNode& node) {
  Bytes b;
  b.str(node.name).u32(static_cast<std::uint32_t>(node.parameters.size()));
  for (const TypeNode& parameter : node.parameters) b.raw(type_tree(parameter));
  return b;
}

// A newer-form tag followed by its value; `announced` holds what the flags
// announce (index, then GUID). The size is the value's length unless given.
inline Bytes newer_property(std::string_view name, const TypeNode& type, const Bytes& value,
                            std::uint8_t flags = 0, const Bytes& announced = {},
                            std::int64_t size = -1) {
  Bytes b;
  b.str(name).raw(type_tree(type));
  b.u32(size < 0 ? static_cast<std::uint32_t>(value.size()) : static_cast<std::uint32_t>(size));
  b.u8(flags).raw(announced);
  return b.raw(value);
}

inline Bytes none() {
  return Bytes{}.str("None");
}

// A whole save: header, the given properties, the end marker and four zero bytes.
inline Bytes save(Engine engine, const Bytes& properties) {
  Bytes b = header(engine);
  b.raw(properties).raw(none()).u32(0);
  return b;
}

}  // namespace stockrill::test
