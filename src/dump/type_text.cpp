/*
 * Renders a property tag's type as one text, and a GUID as hex. type_name picks the PropertyType
 * name for each tag variant. type_text starts from that name and, for arrays, sets, maps, structs,
 * bytes and enums, recurses into the inner tags, joining their texts in angle brackets through
 * with_parts, which leaves the bare name when the parts are empty.
 */
#include "dump/type_text.hpp"

#include <cstdio>

#include "format/overloaded.hpp"

namespace stockrill {
namespace {

std::string struct_type_text(const StructType& type) {
  // Only Raw and Struct kinds print a name of their own; every other kind prints its kind's name.
  // A Raw or Struct without a name gives "", so the tag prints as plain StructProperty.
  if (type.kind() == StructType::Kind::Raw || type.kind() == StructType::Kind::Struct) {
    return type.name() ? std::string(*type.name()) : std::string();
  }
  return std::string(to_string(type.kind()));
}

std::string with_parts(std::string_view name, const std::string& parts) {
  if (parts.empty()) return std::string(name);
  return std::string(name) + "<" + parts + ">";
}

}  // namespace

std::string_view type_name(const PropertyTagDataFull& data) {
  return std::visit(Overloaded{
                        [](const tag::Array&) { return to_string(PropertyType::ArrayProperty); },
                        [](const tag::Struct&) { return to_string(PropertyType::StructProperty); },
                        [](const tag::Set&) { return to_string(PropertyType::SetProperty); },
                        [](const tag::Map&) { return to_string(PropertyType::MapProperty); },
                        [](const tag::Byte&) { return to_string(PropertyType::ByteProperty); },
                        [](const tag::Enum&) { return to_string(PropertyType::EnumProperty); },
                        [](const tag::Bool&) { return to_string(PropertyType::BoolProperty); },
                        [](const tag::Other& o) { return to_string(o.type); },
                    },
                    data.value);
}

std::string type_text(const PropertyTagDataFull& data) {
  const std::string_view name = type_name(data);
  return std::visit(
      Overloaded{
          [&](const tag::Array& a) { return with_parts(name, type_text(*a.inner)); },
          [&](const tag::Struct& s) { return with_parts(name, struct_type_text(s.struct_type)); },
          [&](const tag::Set& s) { return with_parts(name, type_text(*s.key_type)); },
          [&](const tag::Map& m) {
            return with_parts(name, type_text(*m.key_type) + "," + type_text(*m.value_type));
          },
          [&](const tag::Byte& b) {
            // A byte tag with no enum gives empty parts, so it prints as bare ByteProperty.
            return with_parts(name, std::string(b.enum_name.value_or("")));
          },
          [&](const tag::Enum& e) {
            std::string parts(e.enum_name);
            // The underlying type, when present, follows the enum name after a comma, as in
            // EnumProperty<E,U>.
            if (e.underlying_type) parts += "," + std::string(*e.underlying_type);
            return with_parts(name, parts);
          },
          [&](const auto&) { return std::string(name); },
      },
      data.value);
}

std::string guid_text(const FGuid& guid) {
  char text[37];
  // The buffer holds the 36 characters plus the terminator. b and c are each split into 16-bit
  // halves, so c's low half and all of d run together in the last group of 12 digits.
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%04X%08X", guid.a, guid.b >> 16,
                guid.b & 0xFFFFu, guid.c >> 16, guid.c & 0xFFFFu, guid.d);
  return text;
}

}  // namespace stockrill
