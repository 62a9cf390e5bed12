#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "format/overloaded.hpp"
#include "reader/element_kinds.hpp"
#include "reader/property.hpp"
#include "reader/property_tag.hpp"
#include "reader/read_context.hpp"
#include "reader/struct_value.hpp"
#include "reader/text.hpp"

// How an element of each kind (element_kinds.hpp) is read, inline: the readers of containers
// and of lone property values call these once for every value.

namespace stockrill {

// The element type a run of simple elements is read as.
inline PropertyType element_type(const PropertyTagDataFull& data) {
  return std::visit(Overloaded{
                        [](const tag::Array&) { return PropertyType::ArrayProperty; },
                        [](const tag::Set&) { return PropertyType::SetProperty; },
                        [](const tag::Map&) { return PropertyType::MapProperty; },
                        [](const tag::Struct&) { return PropertyType::StructProperty; },
                        [](const tag::Byte&) { return PropertyType::ByteProperty; },
                        [](const tag::Enum&) { return PropertyType::EnumProperty; },
                        [](const tag::Bool&) { return PropertyType::BoolProperty; },
                        [](const tag::Other& o) { return o.type; },
                    },
                    data.value);
}

// The kind of element of a lone value, a map key or value, of the type `data` describes;
// nothing for a type without a single form.
inline std::optional<std::size_t> single_kind(const PropertyTagDataFull& data) {
  const auto* byte = std::get_if<tag::Byte>(&data.value);
  if (byte != nullptr && byte->enum_name) return kind_index<vec::ByteLabel>();
  return kind_named(element_type(data));
}

// The struct type of the elements `data` describes, when they are structs.
inline const StructType* struct_type_of(const PropertyTagDataFull& data) {
  const auto* s = std::get_if<tag::Struct>(&data.value);
  return s != nullptr ? &s->struct_type : nullptr;
}

// One element of C++ type T; `struct_type` names the type of struct elements.
template <class T>
T read_element(ReadContext& c, const StructType* struct_type) {
  if constexpr (std::is_arithmetic_v<T>) {
    return c.read<T>();
  } else if constexpr (std::is_same_v<T, BoolElement>) {
    return {c.read_bool()};
  } else if constexpr (std::is_same_v<T, std::string_view>) {
    return c.read_string_view();
  } else if constexpr (std::is_same_v<T, SoftObjectPath>) {
    return read_soft_object_path(c);
  } else if constexpr (std::is_same_v<T, Text>) {
    return read_text(c);
  } else {
    static_assert(std::is_same_v<T, StructValue>);
    return read_struct_value(c, *struct_type);
  }
}

// A lone value of one kind as a property; `struct_type` names the type of a struct.
template <class Kind>
Property read_lone_property(ReadContext& context, const StructType* struct_type) {
  using Single = typename Kind::Single;
  const auto element = read_element<typename Kind::Element>(context, struct_type);
  if constexpr (std::is_same_v<decltype(Single::value), Ref<typename Kind::Element>>) {
    return {Single{context.arena().make(element)}};
  } else if constexpr (std::is_same_v<typename Kind::Element, BoolElement>) {
    return {Single{element.value}};  // a bool property's value is in its tag: never read here
  } else {
    return {Single{element}};
  }
}

}  // namespace stockrill
