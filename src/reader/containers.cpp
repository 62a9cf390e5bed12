#include "reader/containers.hpp"

#include <algorithm>

#include "format/overloaded.hpp"
#include "reader/older_tag.hpp"
#include "reader/property_list.hpp"
#include "reader/read_context.hpp"

namespace stockrill {

namespace {

// The element type a run of simple elements is read as.
PropertyType element_type(const PropertyTagDataFull& data) {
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

bool is_zero_length(const StructType& type) {
  return type.kind() == StructType::Kind::KeyHandleMap;
}

// Every element but a KeyHandleMap takes at least one byte, so a corrupt count
// ends at the end of the input. Zero-length elements would not: their count is
// held to the value's size, and the value's size bytes (starting at
// `value_start`) must be in the input, so that neither the loop nor the list
// outgrows the input.
void check_zero_length_count(ReadContext& context, std::uint32_t count, const PropertyTagFull& tag,
                             std::uint64_t value_start) {
  if (count > tag.size) {
    throw SaveReadError::other("container of zero-length elements counts " +
                               std::to_string(count) + " elements in " +
                               std::to_string(tag.size) + " bytes");
  }
  context.reader.require(value_start + tag.size);
}

// Room for `count` elements, but never more memory than the bytes still there to
// read: a corrupt count costs no more than the input itself.
template <class T>
void reserve_for(std::vector<T>& elements, std::uint32_t count, const ReadContext& context) {
  elements.reserve(std::min<std::size_t>(count, context.reader.available() / sizeof(T)));
}

std::vector<StructValue> read_structs(ReadContext& context, const StructType& type,
                                      std::uint32_t count, const PropertyTagFull& tag,
                                      std::uint64_t value_start) {
  if (is_zero_length(type)) check_zero_length_count(context, count, tag, value_start);
  std::vector<StructValue> values;
  reserve_for(values, count, context);
  for (std::uint32_t i = 0; i < count; ++i) values.push_back(read_struct_value(context, type));
  return values;
}

// Where an array's struct elements get their type: below 4.12 they are always
// property lists; up to 5.3 an inner tag names them; from 5.4 the tag's own
// type tree does.
StructType array_struct_type(ReadContext& context, const tag::Struct& element) {
  if (!context.has_property_guids()) return StructType::property_list();
  if (context.has_newer_tags()) return element.struct_type;
  std::optional<PropertyTagFull> inner = read_older_tag(context);
  if (!inner) throw SaveReadError::other("expected StructProperty tag, found the end marker None");
  if (const auto* s = std::get_if<tag::Struct>(&inner->data.value)) return s->struct_type;
  throw SaveReadError::other("expected StructProperty tag, found " + describe(*inner));
}

template <class Vec, class Read>
ValueVec read_run(const ReadContext& context, std::uint32_t count, Read read_one) {
  Vec run;
  reserve_for(run.value, count, context);
  for (std::uint32_t i = 0; i < count; ++i) run.value.push_back(read_one());
  return {std::move(run)};
}

}  // namespace

ValueArray read_array(ReadContext& context, const PropertyTagFull& tag) {
  const PropertyTagDataFull& element = *std::get<tag::Array>(tag.data.value).inner;
  std::uint64_t start = context.position();
  std::uint32_t count = context.read_u32();
  if (const auto* s = std::get_if<tag::Struct>(&element.value)) {
    StructType type = array_struct_type(context, *s);
    return {read_structs(context, type, count, tag, start)};
  }
  return {read_value_vec(context, element_type(element), tag.size - 4, count)};
}

ValueSet read_set(ReadContext& context, const PropertyTagFull& tag) {
  const PropertyTagDataFull& key = *std::get<tag::Set>(tag.data.value).key_type;
  std::uint64_t start = context.position();
  context.read_u32();  // removed elements: counted, never stored
  std::uint32_t count = context.read_u32();
  if (const auto* s = std::get_if<tag::Struct>(&key.value)) {
    return {read_structs(context, s->struct_type, count, tag, start)};
  }
  return {read_value_vec(context, element_type(key), tag.size - 8, count)};
}

std::vector<MapEntry> read_map(ReadContext& context, const PropertyTagFull& tag) {
  const auto& map = std::get<tag::Map>(tag.data.value);
  auto zero_length = [](const PropertyTagDataFull& data) {
    const auto* s = std::get_if<tag::Struct>(&data.value);
    return s != nullptr && is_zero_length(s->struct_type);
  };
  bool zero_length_keys = zero_length(*map.key_type);
  bool zero_length_entries = zero_length_keys && zero_length(*map.value_type);
  std::uint64_t start = context.position();
  std::uint32_t removed = context.read_u32();
  if (zero_length_keys) check_zero_length_count(context, removed, tag, start);
  for (std::uint32_t i = 0; i < removed; ++i) read_value(context, *map.key_type);
  std::uint32_t count = context.read_u32();
  if (zero_length_entries) check_zero_length_count(context, count, tag, start);
  std::vector<MapEntry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    PropertyValue key = read_value(context, *map.key_type);
    entries.push_back(MapEntry{std::move(key), read_value(context, *map.value_type)});
  }
  return entries;
}

ValueVec read_value_vec(ReadContext& context, PropertyType element_type,
                        std::uint32_t byte_length, std::uint32_t count) {
  auto& c = context;
  switch (element_type) {
    case PropertyType::IntProperty:
      return read_run<vec::Int>(c, count, [&] { return c.read_i32(); });
    case PropertyType::Int16Property:
      return read_run<vec::Int16>(c, count, [&] { return c.read_i16(); });
    case PropertyType::Int64Property:
      return read_run<vec::Int64>(c, count, [&] { return c.read_i64(); });
    case PropertyType::UInt16Property:
      return read_run<vec::UInt16>(c, count, [&] { return c.read_u16(); });
    case PropertyType::UInt32Property:
      return read_run<vec::UInt32>(c, count, [&] { return c.read_u32(); });
    case PropertyType::FloatProperty:
      return read_run<vec::Float>(c, count, [&] { return c.read_f32(); });
    case PropertyType::DoubleProperty:
      return read_run<vec::Double>(c, count, [&] { return c.read_f64(); });
    case PropertyType::BoolProperty:
      return read_run<vec::Bool>(c, count, [&] { return vec::BoolElement{c.read_bool()}; });
    case PropertyType::ByteProperty:
      if (byte_length == count) {
        const std::uint8_t* bytes = c.reader.take(count);
        return {vec::Byte{std::vector<std::uint8_t>(bytes, bytes + count)}};
      }
      return read_run<vec::ByteLabel>(c, count, [&] { return c.read_string(); });
    case PropertyType::EnumProperty:
      return read_run<vec::Enum>(c, count, [&] { return c.read_string(); });
    case PropertyType::StrProperty:
      return read_run<vec::Str>(c, count, [&] { return c.read_string(); });
    case PropertyType::NameProperty:
      return read_run<vec::Name>(c, count, [&] { return c.read_string(); });
    case PropertyType::ObjectProperty:
      return read_run<vec::Object>(c, count, [&] { return c.read_string(); });
    case PropertyType::SoftObjectProperty:
      return read_run<vec::SoftObject>(c, count, [&] { return read_soft_object_path(c); });
    case PropertyType::TextProperty:
      return read_run<vec::Text>(c, count, [&] { return read_text(c); });
    default:
      throw SaveReadError(SaveReadError::Kind::UnknownVecType, std::string(to_string(element_type)));
  }
}

}  // namespace stockrill
