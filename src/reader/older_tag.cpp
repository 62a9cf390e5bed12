#include "reader/older_tag.hpp"

#include "reader/read_context.hpp"

namespace stockrill {

namespace {

PropertyType read_type(ReadContext& context) {
  std::string_view name = context.read_string_view();
  std::optional<PropertyType> type = property_type_from_name(name);
  if (!type) throw SaveReadError(SaveReadError::Kind::UnknownPropertyType, std::string(name));
  return *type;
}

// The description of a container's element, key or value. The older form names
// only the element's type; containers cannot nest in it.
PropertyTagDataFull element_data(PropertyType type, StructType struct_type) {
  switch (type) {
    case PropertyType::BoolProperty:
      return {tag::Bool{false}};
    case PropertyType::ByteProperty:
      return {tag::Byte{}};
    case PropertyType::EnumProperty:
      return {tag::Enum{}};
    case PropertyType::StructProperty:
      return {tag::Struct{struct_type, FGuid{}}};
    case PropertyType::ArrayProperty:
    case PropertyType::SetProperty:
    case PropertyType::MapProperty:
      throw SaveReadError::other("nested container type " + std::string(to_string(type)) +
                                 " in a property tag");
    default:
      return {tag::Other{type}};
  }
}

// The type-specific fields that follow size and index.
PropertyTagDataFull read_data(ReadContext& context, PropertyType type) {
  switch (type) {
    case PropertyType::BoolProperty:
      return {tag::Bool{context.read_bool()}};
    case PropertyType::ByteProperty: {
      std::string_view enum_name = context.read_string_view();
      if (enum_name == "None") return {tag::Byte{}};
      return {tag::Byte{enum_name}};
    }
    case PropertyType::EnumProperty:
      return {tag::Enum{context.read_string_view(), std::nullopt}};
    case PropertyType::StructProperty: {
      StructType struct_type = struct_type_from_name(context.read_string_view());
      return {tag::Struct{struct_type, context.read_guid()}};
    }
    case PropertyType::ArrayProperty:
      return {tag::Array{element_data(read_type(context), StructType::property_list())}};
    case PropertyType::SetProperty:
      // The older form names no struct type for set elements; they are GUIDs.
      return {tag::Set{element_data(read_type(context), StructType::Kind::Guid)}};
    case PropertyType::MapProperty: {
      PropertyTagDataFull key = element_data(read_type(context), StructType::Kind::Guid);
      PropertyTagDataFull value = element_data(read_type(context), StructType::property_list());
      return {tag::Map{std::move(key), std::move(value)}};
    }
    default:
      return {tag::Other{type}};
  }
}

}  // namespace

std::optional<PropertyTagFull> read_older_tag(ReadContext& context) {
  std::string_view name = context.read_string_view();
  if (name == "None") return std::nullopt;
  PropertyType type = read_type(context);
  std::uint32_t size = context.read_u32();
  std::uint32_t index = context.read_u32();
  // Built in place: the tag is the largest value a read moves, once per property.
  std::optional<PropertyTagFull> tag(std::in_place, name, std::nullopt, size, index,
                                     read_data(context, type));
  if (context.has_property_guids() && context.read_u8() != 0) tag->id = context.read_guid();
  return tag;
}

}  // namespace stockrill
