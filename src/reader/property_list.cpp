#include "reader/property_list.hpp"

#include "format/overloaded.hpp"
#include "reader/containers.hpp"
#include "reader/newer_tag.hpp"
#include "reader/older_tag.hpp"
#include "reader/read_context.hpp"

namespace stockrill {

namespace {

Property read_raw(ReadContext& context, std::uint32_t size) {
  const std::uint8_t* bytes = context.reader.take(size);
  return {prop::Raw{std::vector<std::uint8_t>(bytes, bytes + size)}};
}

std::vector<Delegate> read_delegates(ReadContext& context) {
  std::uint32_t count = context.read_u32();
  std::vector<Delegate> delegates;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string object = context.read_string();
    delegates.push_back(Delegate{std::move(object), context.read_string()});
  }
  return delegates;
}

Property read_other(ReadContext& context, const PropertyTagFull& tag, PropertyType type) {
  switch (type) {
    case PropertyType::FieldPathProperty: {
      std::uint32_t count = context.read_u32();
      FieldPath path;
      for (std::uint32_t i = 0; i < count; ++i) path.path.push_back(context.read_string());
      path.owner = context.read_string();
      return {prop::FieldPath{std::move(path)}};
    }
    case PropertyType::DelegateProperty: {
      std::string object = context.read_string();
      return {prop::Delegate{Delegate{std::move(object), context.read_string()}}};
    }
    case PropertyType::MulticastDelegateProperty:
      return {prop::MulticastDelegate{read_delegates(context)}};
    case PropertyType::MulticastInlineDelegateProperty:
      return {prop::MulticastInlineDelegate{read_delegates(context)}};
    case PropertyType::MulticastSparseDelegateProperty:
      return {prop::MulticastSparseDelegate{read_delegates(context)}};
    default:
      break;
  }
  return std::visit([](auto&& value) { return Property{std::move(value)}; },
                    read_value(context, tag.data).value);
}

}  // namespace

std::optional<PropertyTagFull> read_tag(ReadContext& context) {
  return context.has_newer_tags() ? read_newer_tag(context) : read_older_tag(context);
}

Properties read_properties(ReadContext& context) {
  ReadContext::Nested level(context);
  std::vector<PropertyEntry>& read = context.list_buffer();
  read.clear();
  while (std::optional<PropertyTagFull> tag = read_tag(context)) {
    Property value;
    if (contains_raw_struct(tag->data)) {
      value = read_raw(context, tag->size);
    } else {
      std::uint64_t start = context.position();
      try {
        // A value is decoded within its stated extent. Without that bound a
        // corrupt value could read on to the end of the input before failing,
        // and a file full of such values would cost quadratic time.
        ReadLimit extent(context.reader, start + tag->size);
        value = read_property_value(context, *tag);
      } catch (const SaveReadError& error) {
        if (error.ends_read()) throw;
        context.reader.seek_to(start);
        value = read_raw(context, tag->size);
      }
    }
    read.push_back(PropertyEntry{PropertyKey{tag->index, std::move(tag->name)}, std::move(value)});
  }
  Properties properties;
  properties.reserve(read.size());
  for (PropertyEntry& entry : read) properties.insert(std::move(entry.key), std::move(entry.value));
  read.clear();
  return properties;
}

Property read_property_value(ReadContext& context, const PropertyTagFull& tag) {
  return std::visit(
      Overloaded{
          [&](const tag::Array&) { return Property{prop::Array{read_array(context, tag)}}; },
          [&](const tag::Set&) { return Property{prop::Set{read_set(context, tag)}}; },
          [&](const tag::Map&) { return Property{prop::Map{read_map(context, tag)}}; },
          [&](const tag::Bool& b) { return Property{prop::Bool{b.value}}; },
          [&](const tag::Struct& s) {
            return Property{prop::Struct{read_struct_value(context, s.struct_type)}};
          },
          [&](const tag::Other& o) { return read_other(context, tag, o.type); },
          [&](const auto&) {
            return std::visit([](auto&& value) { return Property{std::move(value)}; },
                              read_value(context, tag.data).value);
          },
      },
      tag.data.value);
}

PropertyValue read_value(ReadContext& context, const PropertyTagDataFull& data) {
  auto no_single_form = [](std::string_view what) -> PropertyValue {
    throw SaveReadError::other(std::string(what) + " has no single-value form");
  };
  return std::visit(
      Overloaded{
          [&](const tag::Byte& b) -> PropertyValue {
            if (b.enum_name) return {prop::Byte{context.read_string()}};
            return {prop::Byte{context.read_u8()}};
          },
          [&](const tag::Enum&) -> PropertyValue { return {prop::Enum{context.read_string()}}; },
          [&](const tag::Bool&) -> PropertyValue { return {prop::Bool{context.read_bool()}}; },
          [&](const tag::Struct& s) -> PropertyValue {
            return {prop::Struct{read_struct_value(context, s.struct_type)}};
          },
          [&](const tag::Array&) { return no_single_form("ArrayProperty"); },
          [&](const tag::Set&) { return no_single_form("SetProperty"); },
          [&](const tag::Map&) { return no_single_form("MapProperty"); },
          [&](const tag::Other& o) -> PropertyValue {
            switch (o.type) {
              case PropertyType::Int8Property: return {prop::Int8{context.read_i8()}};
              case PropertyType::Int16Property: return {prop::Int16{context.read_i16()}};
              case PropertyType::IntProperty: return {prop::Int{context.read_i32()}};
              case PropertyType::Int64Property: return {prop::Int64{context.read_i64()}};
              case PropertyType::UInt8Property: return {prop::UInt8{context.read_u8()}};
              case PropertyType::UInt16Property: return {prop::UInt16{context.read_u16()}};
              case PropertyType::UInt32Property: return {prop::UInt32{context.read_u32()}};
              case PropertyType::UInt64Property: return {prop::UInt64{context.read_u64()}};
              case PropertyType::FloatProperty: return {prop::Float{context.read_f32()}};
              case PropertyType::DoubleProperty: return {prop::Double{context.read_f64()}};
              case PropertyType::StrProperty: return {prop::Str{context.read_string()}};
              case PropertyType::NameProperty: return {prop::Name{context.read_string()}};
              case PropertyType::ObjectProperty: return {prop::Object{context.read_string()}};
              case PropertyType::SoftObjectProperty:
                return {prop::SoftObject{read_soft_object_path(context)}};
              case PropertyType::TextProperty: return {prop::Text{read_text(context)}};
              default: return no_single_form(to_string(o.type));
            }
          },
      },
      data.value);
}

}  // namespace stockrill
