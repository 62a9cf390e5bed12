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

// What becomes of a value that fails to decode, or whose layout this reader
// does not know.
enum class FailedValue {
  KeptRaw,  // kept as the `size` raw bytes of its tag
  // passed over: a raw value without its bytes, for a read that forgets each
  // value once read and need not keep the input behind it
  Passed,
};

// Reads the value of one entry of a property list, whose tag (read, starting
// at `tag_offset`) is `tag`. The value is decoded within the tag's size; one
// that fails to decode is kept or passed over as `failed` says, unless the
// error ends the whole read. A value that takes other bytes than the tag states
// is noted in the context's size mismatches.
Property read_entry_value(ReadContext& context, const PropertyTagFull& tag,
                          std::uint64_t tag_offset, FailedValue failed = FailedValue::KeptRaw);

// Reads a tag in the form the save's engine writes; nothing for the end marker.
std::optional<PropertyTagFull> read_tag(ReadContext& context);

Property read_property_value(ReadContext& context, const PropertyTagFull& tag);

}  // namespace stockrill
