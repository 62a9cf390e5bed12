#include "reader/read_save.hpp"

#include <algorithm>

#include "reader/property.hpp"
#include "reader/property_list.hpp"
#include "reader/read_context.hpp"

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

Save read_whole(ReadContext& context) {
  Save save;
  save.header = read_header(context);
  context.set_versions(FormatVersions{save.header.package_version, save.header.engine_version,
                                      save.header.custom_versions});
  save.save_game_type = context.read_string_view();
  if (save.header.engine_version.at_least(5, 4)) context.read_u8();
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

std::expected<Save, SaveReadFailure> read_with_offsets(ReadContext& context) {
  try {
    return read_whole(context);
  } catch (const SaveReadError& error) {
    return std::unexpected(SaveReadFailure{context.position(), error});
  }
}

}  // namespace

std::expected<Save, SaveReadFailure> read_save(std::span<const std::uint8_t> bytes) {
  ReadContext context(bytes);
  return read_with_offsets(context);
}

std::expected<Save, SaveReadFailure> read_save(ByteSource& source, std::size_t size_hint) {
  ReadContext context(source, size_hint);
  return read_with_offsets(context);
}

}  // namespace stockrill
