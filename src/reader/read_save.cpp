#include "reader/read_save.hpp"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <variant>

#include "reader/property.hpp"
#include "reader/property_list.hpp"
#include "reader/read_context.hpp"
#include "reader/scan_save.hpp"

namespace stockrill {

namespace {

SaveHeader read_header(ReadContext& context) {
  SaveHeader header;
  header.magic = context.read_u32();
  header.save_game_version = context.read_u32();
  header.package_version.ue4 = context.read_u32();
  switch (header.save_game_version) {
    case 0:
    case 1:
    case 2:
    case 34:
      break;
    default:
      header.package_version.ue5 = context.read_u32();
  }
  EngineVersion& engine = header.engine_version;
  engine.major = context.read_u16();
  engine.minor = context.read_u16();
  engine.patch = context.read_u16();
  engine.changelist = context.read_u32();
  engine.branch = context.read_string();
  if (engine.at_least(4, 12)) {
    CustomVersions custom;
    custom.format = context.read_u32();
    std::uint32_t count = context.read_u32();
    for (std::uint32_t i = 0; i < count; ++i) {
      CustomVersion version;
      version.key = context.read_guid();
      version.version = context.read_i32();
      custom.versions.push_back(version);
    }
    header.custom_versions = std::move(custom);
  }
  return header;
}

// Reads everything before the root list: the header, whose versions the rest
// of the read follows, and the save game type.
SaveHeader read_preamble(ReadContext& context, std::string_view& save_game_type) {
  SaveHeader header = read_header(context);
  context.set_versions(
      FormatVersions{header.package_version, header.engine_version, header.custom_versions});
  save_game_type = context.read_string_view();
  if (header.engine_version.at_least(5, 4)) context.read_u8();
  return header;
}

// A tree takes about as much room as the input it was read from; the first
// block of its arena is sized for a good part of that, so that a save is stored
// in a few blocks. Pages of a block that are never written cost no memory.
std::size_t tree_arena_block(std::size_t input_size) {
  return std::max<std::size_t>(input_size / 2, 4096);
}

// A scan keeps one root entry or array element at a time, in its arena and of its input.
constexpr std::size_t kScanArenaBlock = std::size_t{1} << 16;
constexpr std::size_t kScanInputBlock = std::size_t{1} << 18;

Save read_whole(ReadContext& context) {
  Save save;
  save.header = read_preamble(context, save.save_game_type);
  save.properties = read_properties(context);
  save.extra = context.reader.take_rest();
  save.bytes = context.reader.recorded();
  std::vector<SizeMismatch>& mismatches = context.size_mismatches();
  std::sort(mismatches.begin(), mismatches.end(), [](const SizeMismatch& a, const SizeMismatch& b) {
    return a.tag_offset < b.tag_offset;
  });
  save.size_mismatches = context.arena().copy<SizeMismatch>(mismatches);
  save.arena = context.release_arena();
  save.input = context.reader.release_record();
  return save;
}

bool is_struct_array(const Property& value) {
  const auto* array = std::get_if<prop::Array>(&value.value);
  return array != nullptr && std::holds_alternative<vec::Struct>(array->value->value);
}

// The root list as read_properties reads it, entry by entry, each forgotten once read, with
// the input behind it.
void scan_root(ReadContext& context, RootVisitor& visitor) {
  ReadContext::Nested level(context);
  Arena& arena = context.arena();
  std::uint64_t tag_offset = context.position();
  for (;;) {
    context.reader.forget_taken();
    const Arena::Mark before = arena.mark();
    const std::optional<PropertyTagFull> tag = read_tag(context);
    if (!tag) break;
    const bool wanted = visitor.wants_elements(PropertyKey{tag->index, tag->name});
    if (wanted && std::holds_alternative<tag::Array>(tag->data.value)) {
      context.stream_next_struct_array(&visitor);
    }
    const Property value = read_entry_value(context, *tag, tag_offset, FailedValue::Passed);
    context.take_element_sink();  // still there when the value was kept raw untried
    if (wanted) visitor.entry_read(is_struct_array(value));
    arena.rewind(before);
    tag_offset = context.position();
  }
}

void scan_whole(ReadContext& context, RootVisitor& visitor) {
  std::string_view save_game_type;
  read_preamble(context, save_game_type);
  scan_root(context, visitor);
  context.reader.skip_rest();
}

// Runs `read` over `context`, attaching the cursor position to a failure.
template <class Read>
auto with_offsets(ReadContext& context, Read read)
    -> std::expected<decltype(read(context)), SaveReadFailure> {
  try {
    if constexpr (std::is_void_v<decltype(read(context))>) {
      read(context);
      return {};
    } else {
      return read(context);
    }
  } catch (const SaveReadError& error) {
    return std::unexpected(SaveReadFailure{context.position(), error});
  }
}

}  // namespace

std::expected<Save, SaveReadFailure> read_save(std::span<const std::uint8_t> bytes) {
  ReadContext context(bytes, tree_arena_block(bytes.size()));
  return with_offsets(context, read_whole);
}

std::expected<Save, SaveReadFailure> read_save(ByteSource& source, std::size_t size_hint) {
  ReadContext context(source, size_hint, tree_arena_block(size_hint));
  return with_offsets(context, read_whole);
}

std::expected<void, SaveReadFailure> scan_save(std::span<const std::uint8_t> bytes,
                                               RootVisitor& visitor) {
  ReadContext context(bytes, kScanArenaBlock);
  return with_offsets(context, [&](ReadContext& c) { scan_whole(c, visitor); });
}

std::expected<void, SaveReadFailure> scan_save(ByteSource& source, std::size_t size_hint,
                                               RootVisitor& visitor) {
  ReadContext context(source, std::min(size_hint, kScanInputBlock), kScanArenaBlock);
  return with_offsets(context, [&](ReadContext& c) { scan_whole(c, visitor); });
}

}  // namespace stockrill
