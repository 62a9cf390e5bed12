#include "reader/stored_tag.hpp"

#include <algorithm>

#include "reader/containers.hpp"
#include "reader/property_list.hpp"
#include "reader/read_context.hpp"
#include "reader/read_save.hpp"

namespace stockrill {

StoredTagReader::StoredTagReader(const Save& save)
    : save_(save), context_(std::make_unique<ReadContext>(save.bytes)) {
  context_->set_versions(FormatVersions{save.header.package_version, save.header.engine_version,
                                        save.header.custom_versions});
}

StoredTagReader::~StoredTagReader() = default;

StoredTag StoredTagReader::read(const PropertyEntry& entry) {
  ReadContext& context = *context_;
  context.reader.seek_to(entry.tag_offset);
  // The entry's tag was read from here before, so it reads again.
  StoredTag stored{*read_tag(context), context.position(), 0};
  stored.value_size = stored.tag.size;
  const auto mismatch = std::lower_bound(
      save_.size_mismatches.begin(), save_.size_mismatches.end(), entry.tag_offset,
      [](const SizeMismatch& m, std::uint64_t offset) { return m.tag_offset < offset; });
  if (mismatch != save_.size_mismatches.end() && mismatch->tag_offset == entry.tag_offset) {
    stored.value_size = mismatch->value_size;
  }
  auto* array = std::get_if<tag::Array>(&stored.tag.data.value);
  auto* element = array == nullptr ? nullptr : std::get_if<tag::Struct>(&array->inner->value);
  if (element != nullptr) {
    try {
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
