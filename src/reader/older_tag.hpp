#pragma once

#include <optional>

#include "reader/property_tag.hpp"

namespace stockrill {

class ReadContext;

// The tag form of engines below 5.4: name; type name; u32 size; u32 index;
// type-specific fields; and from 4.12 a flag byte with an optional property
// GUID. Returns nothing for the end marker "None".
std::optional<PropertyTagFull> read_older_tag(ReadContext& context);

}  // namespace stockrill
