/*
 * Rereads property tags from a decoded save's input through a private ReadContext set to the
 * save's versions. read seeks to a tag, decodes it, and records where its value starts and how
 * many bytes that value took. For an array of structs, it also tries to name the element type from
 * the inner tag.
 */
#include "reader/stored_tag.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "reader/containers.hpp"
#include "reader/property_list.hpp"
#include "reader/read_context.hpp"
#include "reader/read_save.hpp"

namespace stockrill {

StoredTagReader::StoredTagReader(const Save& save)
    : save_(save), context_(std::make_unique<ReadContext>(save.bytes)) {
  // Tags are decoded by these versions, so they must match the ones the save was read with.
  context_->set_versions(FormatVersions{save.header.package_version, save.header.engine_version,
                                        save.header.custom_versions});
}

StoredTagReader::~StoredTagReader() = default;

std::uint32_t StoredTagReader::value_size(std::uint64_t tag_offset,
                                          const PropertyTagFull& tag) const {
  // This is a binary search on tag_offset, so size_mismatches must be sorted by it. An offset that
  // is not found means the value took the tag's stated size.
  const auto mismatch = std::lower_bound(
      save_.size_mismatches.begin(), save_.size_mismatches.end(), tag_offset,
      [](const SizeMismatch& m, std::uint64_t offset) { return m.tag_offset < offset; });
  if (mismatch != save_.size_mismatches.end() && mismatch->tag_offset == tag_offset) {
    return mismatch->value_size;
  }
  return tag.size;
}

std::optional<StoredTag> StoredTagReader::read(std::uint64_t tag_offset) {
  ReadContext& context = *context_;
  context.reader.seek_to(tag_offset);
  std::optional<PropertyTagFull> tag = read_tag(context);
  if (!tag) return std::nullopt;
  StoredTag stored{std::move(*tag), tag_offset, context.position(), 0};
  stored.value_size = value_size(tag_offset, stored.tag);
  auto* array = std::get_if<tag::Array>(&stored.tag.data.value);
  auto* element = array == nullptr ? nullptr : std::get_if<tag::Struct>(&array->inner->value);
  if (element != nullptr) {
    try {
      // The window stops the inner read at the value's stated end, so a short or raw value throws
      // instead of reading into the next tag.
      ReadLimit extent(context.reader, stored.value_offset + stored.tag.size);
      context.read_u32();  // the count
      element->struct_type = array_struct_type(context, *element);
    } catch (const SaveReadError&) {
      // A value kept raw may have no inner tag to read; the type stays unnamed.
    }
  }
  return stored;
}

}  // namespace stockrill
