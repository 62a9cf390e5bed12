#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/text_encoding.hpp"
#include "reader/arena.hpp"
#include "reader/fguid.hpp"
#include "reader/nesting.hpp"
#include "reader/property.hpp"
#include "reader/replay_reader.hpp"
#include "reader/save_header.hpp"
#include "reader/save_read_error.hpp"
#include "reader/scratch_stack.hpp"

namespace stockrill {

static_assert(std::endian::native == std::endian::little,
              "the primitive reads copy little-endian file bytes directly");

// The versions of the save being read, as the format-variant decisions need
// them; stored once the header has read them, before any property.
struct FormatVersions {
  PackageVersion package;
  EngineVersion engine;
  std::optional<CustomVersions> custom;
};

class StructElementSink;

// The cursor plus the state that decoding decisions consult; one per read.
class ReadContext {
 public:
  // `arena_block` sizes the first block of the arena.
  explicit ReadContext(std::span<const std::uint8_t> bytes, std::size_t arena_block = 4096);
  ReadContext(ByteSource& source, std::size_t size_hint, std::size_t arena_block);

  ReplayReader reader;

  // Where the tree being read is stored; it outlives the context in the save.
  Arena& arena() { return *arena_; }
  std::unique_ptr<Arena> release_arena() { return std::move(arena_); }

  // The next array read, when it is an array of structs, hands its elements to
  // `sink` one by one, each read into the arena and given back after it, with
  // the input before it forgotten (see ReplayReader::forget_taken), and stores
  // no list: it reads as an empty array. Only that array: arrays nested
  // in its elements, and every later one, are read as always.
  void stream_next_struct_array(StructElementSink* sink) { element_sink_ = sink; }
  StructElementSink* take_element_sink() { return std::exchange(element_sink_, nullptr); }

  // Room for the lists being read (see ScratchStack). A map's values are
  // gathered on a stack of their own, beside its keys.
  ScratchStack& lists() { return lists_; }
  ScratchStack& map_values() { return map_values_; }

  // Elements that take no bytes of input (KeyHandleMap structs) are counted
  // against one budget for the whole read, one for every kInputBytesPerZeroLength
  // bytes of input, so that neither the work nor the tree of a read outgrows its
  // input. Throws an `Other` error when the budget is spent.
  static constexpr std::uint64_t kInputBytesPerZeroLength = 16;
  void count_zero_length_elements(std::uint64_t count);

  // The properties read so far whose values took other bytes than their tags
  // state; none in a well-formed save.
  std::vector<SizeMismatch>& size_mismatches() { return size_mismatches_; }

  void set_versions(FormatVersions versions);
  const std::optional<FormatVersions>& versions() const { return versions_; }

  // Engine 4.12 and later: tags carry the property GUID flag, arrays of structs
  // an inner tag, and the header custom versions.
  bool has_property_guids() const { return checked().property_guids; }
  // Engine 5.4 and later: tags carry a type-name tree and a flag byte.
  bool has_newer_tags() const { return checked().newer_tags; }
  // Engine major 5 and later store vector coordinates as 64-bit floats.
  bool has_large_coordinates() const { return checked().large_coordinates; }
  // A UE5 package version above 1006 writes soft object paths in three fields.
  bool has_newer_soft_paths() const { return checked().newer_soft_paths; }

  std::uint64_t position() const { return reader.position(); }

  template <class T>
  T read() {
    T value;
    std::memcpy(&value, reader.take(sizeof(T)), sizeof(T));
    return value;
  }
  std::uint8_t read_u8() { return *reader.take(1); }
  std::int8_t read_i8() { return read<std::int8_t>(); }
  std::uint16_t read_u16() { return read<std::uint16_t>(); }
  std::int16_t read_i16() { return read<std::int16_t>(); }
  std::uint32_t read_u32() { return read<std::uint32_t>(); }
  std::int32_t read_i32() { return read<std::int32_t>(); }
  std::uint64_t read_u64() { return read<std::uint64_t>(); }
  std::int64_t read_i64() { return read<std::int64_t>(); }
  float read_f32() { return read<float>(); }
  double read_f64() { return read<double>(); }
  bool read_bool() { return read_u8() != 0; }
  FGuid read_guid() {
    FGuid guid;
    guid.a = read_u32();
    guid.b = read_u32();
    guid.c = read_u32();
    guid.d = read_u32();
    return guid;
  }

  // The format's string: a signed 32-bit length, 0 for the empty text, positive
  // for that many UTF-8 bytes, negative for that many UTF-16LE code units. The
  // text ends at the first zero byte or unit within the stated length. The view
  // lives as long as the arena: valid UTF-8 points into the input itself; text
  // that needs replacement characters or comes as UTF-16 is decoded into the
  // arena once.
  std::string_view read_string_view() {
    std::int32_t length = read_i32();
    if (length > 0) {
      const auto size = static_cast<std::size_t>(length);
      const std::uint8_t* bytes = reader.take(size);
      // The common case: ASCII text ending in its terminator.
      if (bytes[size - 1] == 0 && is_ascii_without_zero(bytes, size - 1)) {
        return {reinterpret_cast<const char*>(bytes), size - 1};
      }
      return stored_text(bytes, size);
    }
    return length == 0 ? std::string_view() : decoded_utf16(length);
  }
  std::string read_string() { return std::string(read_string_view()); }

  // Counts one level of recursion for as long as it lives; throws when the
  // bound is passed.
  class Nested {
   public:
    explicit Nested(ReadContext& context) : context_(context) {
      if (++context_.depth_ > kMaxNesting) {
        --context_.depth_;
        throw SaveReadError::nesting_too_deep();
      }
    }
    ~Nested() { --context_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    ReadContext& context_;
  };

 private:
  struct Flags {
    bool property_guids = false;
    bool newer_tags = false;
    bool large_coordinates = false;
    bool newer_soft_paths = false;
  };
  // The text of `size` stored UTF-8 bytes that are not plain ASCII with a
  // terminator, and of `-length` UTF-16 code units.
  std::string_view stored_text(const std::uint8_t* bytes, std::size_t size);
  std::string_view decoded_utf16(std::int32_t length);

  const Flags& checked() const {
    if (!versions_) throw std::logic_error("save versions consulted before the header was read");
    return flags_;
  }

  std::optional<FormatVersions> versions_;
  Flags flags_;
  int depth_ = 0;
  std::unique_ptr<Arena> arena_;
  StructElementSink* element_sink_ = nullptr;
  ScratchStack lists_;
  ScratchStack map_values_;
  std::uint64_t zero_length_elements_ = 0;
  std::vector<SizeMismatch> size_mismatches_;
  std::string decoded_;  // room for decoding a string before it is copied into the arena
};

}  // namespace stockrill
