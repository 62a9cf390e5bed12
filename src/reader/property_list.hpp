#pragma once

#include <optional>

#include "reader/property.hpp"
#include "reader/property_tag.hpp"

namespace stockrill {

class ReadContext;

// Reads one property list up to and including its "None" end marker. A value
// that fails to decode is kept as the `size` raw bytes of its tag and reading
// goes on after them; a failure of a tag itself ends the list.
Properties read_properties(ReadContext& context);

// Reads a tag in the form the save's engine writes; nothing for the end marker.
std::optional<PropertyTagFull> read_tag(ReadContext& context);

Property read_property_value(ReadContext& context, const PropertyTagFull& tag);

}  // namespace stockrill
