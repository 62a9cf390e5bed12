#include "reader/containers.hpp"

#include <optional>
#include <string>

#include "format/overloaded.hpp"
#include "reader/element_kinds.hpp"
#include "reader/older_tag.hpp"
#include "reader/read_context.hpp"
#include "reader/read_element.hpp"
#include "reader/scan_save.hpp"

namespace stockrill {

namespace {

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

template <class T>
List<T> read_each(ReadContext& context, std::uint32_t count, const StructType* struct_type) {
  ListBuilder<T> run(context.lists());
  for (std::uint32_t i = 0; i < count; ++i) run.push(read_element<T>(context, struct_type));
  return run.finish(context.arena());
}

ValueVec read_structs(ReadContext& context, const StructType& type, std::uint32_t count) {
  return {vec::Struct{read_each<StructValue>(context, count, &type)}};
}

// `type` with its name, which points into the input, copied into the arena.
StructType stored_in(Arena& arena, const StructType& type) {
  if (!type.name()) return type;
  const std::string_view name = arena.copy(*type.name());
  return type.kind() == StructType::Kind::Raw ? StructType::raw(name)
                                              : StructType::property_list(name);
}

// `count` structs handed to `sink` one at a time; each is given back to the
// arena, and its input forgotten, once the sink has taken it.
ValueVec stream_structs(ReadContext& context, const StructType& type, std::uint32_t count,
                        StructElementSink& sink) {
  Arena& arena = context.arena();
  const StructType element_type = stored_in(arena, type);
  for (std::uint32_t i = 0; i < count; ++i) {
    context.reader.forget_taken();
    const Arena::Mark before = arena.mark();
    sink.take(read_element<StructValue>(context, &element_type));
    arena.rewind(before);
  }
  return {vec::Struct{}};
}

SaveReadError unknown_vec_type(PropertyType type) {
  return {SaveReadError::Kind::UnknownVecType, std::string(to_string(type))};
}

// `count` elements of one kind in its vector form.
template <class Kind>
ValueVec read_vector(ReadContext& context, std::uint32_t count) {
  using T = typename Kind::Element;
  using Run = typename Kind::Run;
  if constexpr (Kind::vector == VectorForm::None) {
    throw unknown_vec_type(Kind::type);
  } else if constexpr (Kind::vector == VectorForm::Copied) {
    const std::uint8_t* bytes = context.reader.take(std::size_t{count} * sizeof(T));
    return {Run{context.arena().copy<T>(bytes, count)}};
  } else if constexpr (Kind::vector == VectorForm::InPlace) {
    static_assert(std::is_same_v<T, std::uint8_t>);
    return {Run{List<T>(context.reader.take(count), count)}};
  } else {
    return {Run{read_each<T>(context, count, nullptr)}};
  }
}

SaveReadError no_single_form(const PropertyTagDataFull& data) {
  return SaveReadError::other(std::string(to_string(element_type(data))) +
                              " has no single-value form");
}

// The keys or the values of a map as they are read, one element at a time.
// Elements are gathered as raw bytes on a scratch stack and copied into the
// arena as a run of their kind at the end.
class MapColumn {
 public:
  MapColumn(ReadContext& context, const PropertyTagDataFull& data, ScratchStack& stack)
      : context_(context), data_(data), kind_(single_kind(data)), elements_(stack) {}

  void read_one() {
    if (!kind_) throw no_single_form(data_);
    ElementKinds::visit(*kind_, [&]<class Kind>(Kind) {
      const auto element = read_element<typename Kind::Element>(context_, struct_type_of(data_));
      elements_.push(&element, sizeof element);
    });
    ++count_;
  }

  // A map with no entries of a type that has no single-value form reads as an
  // empty run of structs, as one of structs would.
  ValueVec finish() {
    return ElementKinds::visit(kind_.value_or(kind_index<vec::Struct>()), [&]<class Kind>(Kind) {
      using T = typename Kind::Element;
      return ValueVec{typename Kind::Run{context_.arena().copy<T>(elements_.bytes(), count_)}};
    });
  }

 private:
  ReadContext& context_;
  const PropertyTagDataFull& data_;
  std::optional<std::size_t> kind_;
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
  StructElementSink* sink = context.take_element_sink();
  const PropertyTagDataFull& element = *std::get<tag::Array>(tag.data.value).inner;
  std::uint64_t start = context.position();
  std::uint32_t count = context.read_u32();
  if (const auto* s = std::get_if<tag::Struct>(&element.value)) {
    StructType type = array_struct_type(context, *s);
    if (is_zero_length(type)) check_zero_length_count(context, count, tag, start);
    if (sink != nullptr) return stream_structs(context, type, count, *sink);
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
  std::optional<std::size_t> kind = kind_named(element_type);
  if (!kind) throw unknown_vec_type(element_type);
  if (*kind == kind_index<vec::Byte>() && byte_length != count) kind = kind_index<vec::ByteLabel>();
  return ElementKinds::visit(*kind,
                             [&]<class Kind>(Kind) { return read_vector<Kind>(context, count); });
}

}  // namespace stockrill
