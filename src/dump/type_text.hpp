#pragma once

#include <string>

#include "reader/fguid.hpp"
#include "reader/property_tag.hpp"

namespace stockrill {

// The whole type of a tag as one text: the type name, then in angle brackets
// what it is made of: the enum of a byte or enum, the struct type of a struct,
// the element, key and value types of a container, e.g.
// ArrayProperty<StructProperty<Vector>> or MapProperty<NameProperty,IntProperty>.
std::string type_text(const PropertyTagDataFull& data);

// The base type name of a tag, e.g. ArrayProperty.
std::string_view type_name(const PropertyTagDataFull& data);

// A GUID in the hyphenated form of its four words, upper-case:
// AAAAAAAA-BBBB-BBBB-CCCC-CCCCDDDDDDDD.
std::string guid_text(const FGuid& guid);

}  // namespace stockrill
