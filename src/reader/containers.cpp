#include "reader/containers.hpp"

#include <string>

#include "format/overloaded.hpp"
#include "reader/older_tag.hpp"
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

bool is_zero_length(const PropertyTagDataFull& data) {
  const auto* s = std::get_if<tag::Struct>(&data.value);
  return s != nullptr && is_zero_length(s->struct_type);
}

// Every element but a KeyHandleMap takes at least one byte, so a corrupt count
// ends at the end of the input. Zero-length elements would not: their count is
// held to the value's size, the value's size bytes (starting at `value_start`)
// must be in the input, and all of them together are held to the input's
// length, so that neither the loop nor the tree outgrows the input.
void check_zero_length_count(ReadContext& context, std::uint32_t count, const PropertyTagFull& tag,
                             std::uint64_t value_start) {
  if (count > tag.size) {
    throw SaveReadError::other("container of zero-length elements counts " + std::to_string(count) +
                               " elements in " + std::to_string(tag.size) + " bytes");
  }
  context.reader.require(value_start + tag.size);
  context.count_zero_length_elements(count);
}

ValueVec read_structs(ReadContext& context, const StructType& type, std::uint32_t count) {
  ListBuilder<StructValue> elements(context.lists());
  for (std::uint32_t i = 0; i < count; ++i) elements.push(read_struct_value(context, type));
  return {vec::Struct{elements.finish(context.arena())}};
}

// A run of numbers stored back to back: taken at once and copied.
template <class Vec, class T>
ValueVec read_numbers(ReadContext& context, std::uint32_t count) {
  const std::uint8_t* bytes = context.reader.take(std::size_t{count} * sizeof(T));
  return {Vec{context.arena().copy<T>(bytes, count)}};
}

template <class Vec, class T, class Read>
ValueVec read_run(ReadContext& context, std::uint32_t count, Read read_one) {
  ListBuilder<T> run(context.lists());
  for (std::uint32_t i = 0; i < count; ++i) run.push(read_one());
  return {Vec{run.finish(context.arena())}};
}

template <class Vec>
ValueVec read_strings(ReadContext& context, std::uint32_t count) {
  return read_run<Vec, std::string_view>(context, count,
                                         [&] { return context.read_string_view(); });
}

// How one map key or value is read: the element kinds of a ValueVec.
enum class Single : std::uint8_t {
  Int8,
  Int16,
  Int,
  Int64,
  UInt8,
  UInt16,
  UInt32,
  UInt64,
  Float,
  Double,
  Bool,
  Byte,
  ByteLabel,
  Enum,
  Str,
  Name,
  Object,
  SoftObject,
  Text,
  Struct,
  NoSingleForm,
};

Single single_kind(const PropertyTagDataFull& data) {
  return std::visit(
      Overloaded{
          [](const tag::Byte& b) { return b.enum_name ? Single::ByteLabel : Single::Byte; },
          [](const tag::Enum&) { return Single::Enum; },
          [](const tag::Bool&) { return Single::Bool; },
          [](const tag::Struct&) { return Single::Struct; },
          [](const tag::Other& o) {
            switch (o.type) {
              case PropertyType::Int8Property:
                return Single::Int8;
              case PropertyType::Int16Property:
                return Single::Int16;
              case PropertyType::IntProperty:
                return Single::Int;
              case PropertyType::Int64Property:
                return Single::Int64;
              case PropertyType::UInt8Property:
                return Single::UInt8;
              case PropertyType::UInt16Property:
                return Single::UInt16;
              case PropertyType::UInt32Property:
                return Single::UInt32;
              case PropertyType::UInt64Property:
                return Single::UInt64;
              case PropertyType::FloatProperty:
                return Single::Float;
              case PropertyType::DoubleProperty:
                return Single::Double;
              case PropertyType::StrProperty:
                return Single::Str;
              case PropertyType::NameProperty:
                return Single::Name;
              case PropertyType::ObjectProperty:
                return Single::Object;
              case PropertyType::SoftObjectProperty:
                return Single::SoftObject;
              case PropertyType::TextProperty:
                return Single::Text;
              default:
                return Single::NoSingleForm;
            }
          },
          [](const auto&) { return Single::NoSingleForm; },
      },
      data.value);
}

std::string single_form_name(const PropertyTagDataFull& data) {
  return std::visit(Overloaded{
                        [](const tag::Array&) { return std::string("ArrayProperty"); },
                        [](const tag::Set&) { return std::string("SetProperty"); },
                        [](const tag::Map&) { return std::string("MapProperty"); },
                        [&](const auto&) { return std::string(to_string(element_type(data))); },
                    },
                    data.value);
}

// The keys or the values of a map as they are read, one element at a time.
// Elements are gathered as raw bytes on a scratch stack and copied into the
// arena as a run of their type at the end.
class MapColumn {
 public:
  MapColumn(ReadContext& context, const PropertyTagDataFull& data, ScratchStack& stack)
      : context_(context), data_(data), kind_(single_kind(data)), elements_(stack) {}

  void read_one() {
    ReadContext& c = context_;
    switch (kind_) {
      case Single::Int8:
        return push(c.read_i8());
      case Single::Int16:
        return push(c.read_i16());
      case Single::Int:
        return push(c.read_i32());
      case Single::Int64:
        return push(c.read_i64());
      case Single::UInt8:
        return push(c.read_u8());
      case Single::UInt16:
        return push(c.read_u16());
      case Single::UInt32:
        return push(c.read_u32());
      case Single::UInt64:
        return push(c.read_u64());
      case Single::Float:
        return push(c.read_f32());
      case Single::Double:
        return push(c.read_f64());
      case Single::Bool:
        return push(BoolElement{c.read_bool()});
      case Single::Byte:
        return push(c.read_u8());
      case Single::ByteLabel:
      case Single::Enum:
      case Single::Str:
      case Single::Name:
      case Single::Object:
        return push(c.read_string_view());
      case Single::SoftObject:
        return push(read_soft_object_path(c));
      case Single::Text:
        return push(read_text(c));
      case Single::Struct:
        return push(read_struct_value(c, std::get<tag::Struct>(data_.value).struct_type));
      case Single::NoSingleForm:
        break;
    }
    throw SaveReadError::other(single_form_name(data_) + " has no single-value form");
  }

  ValueVec finish() {
    switch (kind_) {
      case Single::Int8:
        return {vec::Int8{run<std::int8_t>()}};
      case Single::Int16:
        return {vec::Int16{run<std::int16_t>()}};
      case Single::Int:
        return {vec::Int{run<std::int32_t>()}};
      case Single::Int64:
        return {vec::Int64{run<std::int64_t>()}};
      case Single::UInt8:
        return {vec::UInt8{run<std::uint8_t>()}};
      case Single::UInt16:
        return {vec::UInt16{run<std::uint16_t>()}};
      case Single::UInt32:
        return {vec::UInt32{run<std::uint32_t>()}};
      case Single::UInt64:
        return {vec::UInt64{run<std::uint64_t>()}};
      case Single::Float:
        return {vec::Float{run<float>()}};
      case Single::Double:
        return {vec::Double{run<double>()}};
      case Single::Bool:
        return {vec::Bool{run<BoolElement>()}};
      case Single::Byte:
        return {vec::Byte{run<std::uint8_t>()}};
      case Single::ByteLabel:
        return {vec::ByteLabel{run<std::string_view>()}};
      case Single::Enum:
        return {vec::Enum{run<std::string_view>()}};
      case Single::Str:
        return {vec::Str{run<std::string_view>()}};
      case Single::Name:
        return {vec::Name{run<std::string_view>()}};
      case Single::Object:
        return {vec::Object{run<std::string_view>()}};
      case Single::SoftObject:
        return {vec::SoftObject{run<SoftObjectPath>()}};
      case Single::Text:
        return {vec::Text{run<Text>()}};
      case Single::Struct:
      case Single::NoSingleForm:
        break;
    }
    // A map with no entries of a type that has no single-value form reads as
    // an empty run of structs, as one of structs would.
    return {vec::Struct{run<StructValue>()}};
  }

 private:
  template <class T>
  void push(const T& value) {
    elements_.push(&value, sizeof(T));
    ++count_;
  }
  template <class T>
  List<T> run() {
    return context_.arena().copy<T>(elements_.bytes(), count_);
  }

  ReadContext& context_;
  const PropertyTagDataFull& data_;
  Single kind_;
  RawListBuilder elements_;
  std::uint32_t count_ = 0;
};

}  // namespace

StructType array_struct_type(ReadContext& context, const tag::Struct& element) {
  if (!context.has_property_guids()) return StructType::property_list();
  if (context.has_newer_tags()) return element.struct_type;
  std::optional<PropertyTagFull> inner = read_older_tag(context);
  if (!inner) throw SaveReadError::other("expected StructProperty tag, found the end marker None");
  if (const auto* s = std::get_if<tag::Struct>(&inner->data.value)) return s->struct_type;
  throw SaveReadError::other("expected StructProperty tag, found " + describe(*inner));
}

ValueVec read_array(ReadContext& context, const PropertyTagFull& tag) {
  const PropertyTagDataFull& element = *std::get<tag::Array>(tag.data.value).inner;
  std::uint64_t start = context.position();
  std::uint32_t count = context.read_u32();
  if (const auto* s = std::get_if<tag::Struct>(&element.value)) {
    StructType type = array_struct_type(context, *s);
    if (is_zero_length(type)) check_zero_length_count(context, count, tag, start);
    return read_structs(context, type, count);
  }
  return read_value_vec(context, element_type(element), tag.size - 4, count);
}

ValueVec read_set(ReadContext& context, const PropertyTagFull& tag) {
  const PropertyTagDataFull& key = *std::get<tag::Set>(tag.data.value).key_type;
  std::uint64_t start = context.position();
  context.read_u32();  // removed elements: counted, never stored
  std::uint32_t count = context.read_u32();
  if (const auto* s = std::get_if<tag::Struct>(&key.value)) {
    if (is_zero_length(s->struct_type)) check_zero_length_count(context, count, tag, start);
    return read_structs(context, s->struct_type, count);
  }
  return read_value_vec(context, element_type(key), tag.size - 8, count);
}

MapValue read_map(ReadContext& context, const PropertyTagFull& tag) {
  const auto& map = std::get<tag::Map>(tag.data.value);
  bool zero_length_keys = is_zero_length(*map.key_type);
  bool zero_length_entries = zero_length_keys && is_zero_length(*map.value_type);
  std::uint64_t start = context.position();
  std::uint32_t removed = context.read_u32();
  if (zero_length_keys) check_zero_length_count(context, removed, tag, start);
  {
    MapColumn removed_keys(context, *map.key_type, context.lists());
    for (std::uint32_t i = 0; i < removed; ++i) removed_keys.read_one();
  }
  std::uint32_t count = context.read_u32();
  if (zero_length_entries) check_zero_length_count(context, count, tag, start);
  MapColumn keys(context, *map.key_type, context.lists());
  MapColumn values(context, *map.value_type, context.map_values());
  for (std::uint32_t i = 0; i < count; ++i) {
    keys.read_one();
    values.read_one();
  }
  return {keys.finish(), values.finish()};
}

ValueVec read_value_vec(ReadContext& context, PropertyType element_type, std::uint32_t byte_length,
                        std::uint32_t count) {
  auto& c = context;
  switch (element_type) {
    case PropertyType::IntProperty:
      return read_numbers<vec::Int, std::int32_t>(c, count);
    case PropertyType::Int16Property:
      return read_numbers<vec::Int16, std::int16_t>(c, count);
    case PropertyType::Int64Property:
      return read_numbers<vec::Int64, std::int64_t>(c, count);
    case PropertyType::UInt16Property:
      return read_numbers<vec::UInt16, std::uint16_t>(c, count);
    case PropertyType::UInt32Property:
      return read_numbers<vec::UInt32, std::uint32_t>(c, count);
    case PropertyType::FloatProperty:
      return read_numbers<vec::Float, float>(c, count);
    case PropertyType::DoubleProperty:
      return read_numbers<vec::Double, double>(c, count);
    case PropertyType::BoolProperty:
      return read_run<vec::Bool, BoolElement>(c, count, [&] { return BoolElement{c.read_bool()}; });
    case PropertyType::ByteProperty:
      if (byte_length == count) return {vec::Byte{List<std::uint8_t>(c.reader.take(count), count)}};
      return read_strings<vec::ByteLabel>(c, count);
    case PropertyType::EnumProperty:
      return read_strings<vec::Enum>(c, count);
    case PropertyType::StrProperty:
      return read_strings<vec::Str>(c, count);
    case PropertyType::NameProperty:
      return read_strings<vec::Name>(c, count);
    case PropertyType::ObjectProperty:
      return read_strings<vec::Object>(c, count);
    case PropertyType::SoftObjectProperty:
      return read_run<vec::SoftObject, SoftObjectPath>(c, count,
                                                       [&] { return read_soft_object_path(c); });
    case PropertyType::TextProperty:
      return read_run<vec::Text, Text>(c, count, [&] { return read_text(c); });
    default:
      throw SaveReadError(SaveReadError::Kind::UnknownVecType,
                          std::string(to_string(element_type)));
  }
}

}  // namespace stockrill
