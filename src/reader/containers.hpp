#pragma once

#include <cstdint>

#include "reader/property.hpp"
#include "reader/property_tag.hpp"

namespace stockrill {

class ReadContext;

// Where an array's struct elements get their type, read after the array's
// count: below 4.12 they are always property lists; up to 5.3 an inner tag
// names them; from 5.4 the tag's own type tree does.
StructType array_struct_type(ReadContext& context, const tag::Struct& element);

// u32 count; (struct elements below 5.4, from 4.12) an inner tag naming the
// struct type; then the elements.
ValueVec read_array(ReadContext& context, const PropertyTagFull& tag);
// u32 count of removed elements (discarded, none follow); u32 count; elements.
ValueVec read_set(ReadContext& context, const PropertyTagFull& tag);
// u32 count of removed keys, those keys (read and discarded); u32 count; key,
// value pairs.
MapValue read_map(ReadContext& context, const PropertyTagFull& tag);

// `count` simple elements of one type. `byte_length` (the elements' share of
// the tag's size) tells a ByteProperty run of plain bytes from one of labels.
ValueVec read_value_vec(ReadContext& context, PropertyType element_type, std::uint32_t byte_length,
                        std::uint32_t count);

}  // namespace stockrill
