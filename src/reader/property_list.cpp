#include "reader/property_list.hpp"

#include <string>

#include "format/overloaded.hpp"
#include "reader/containers.hpp"
#include "reader/newer_tag.hpp"
#include "reader/older_tag.hpp"
#include "reader/read_context.hpp"
#include "reader/read_element.hpp"

namespace stockrill {

namespace {

// The value of `size` bytes from `start` that was not decoded, kept raw or passed over as
// `failed` says, and why: `reason` happened at `offset`.
Property read_raw(ReadContext& context, std::uint64_t start, std::uint32_t size, FailedValue failed,
                  std::string_view reason, std::uint64_t offset) {
  List<std::uint8_t> bytes;
  if (failed == FailedValue::Passed) {
    context.reader.pass_to(start + size);
  } else {
    context.reader.seek_to(start);
    bytes = List<std::uint8_t>(context.reader.take(size), size);
  }
  Arena& arena = context.arena();
  return {prop::Raw{arena.make(RawValue{bytes, arena.copy(reason), offset})}};
}

// The one tag description kept raw without a try: a native struct of a layout
// this reader does not know, named by its path.
std::string native_struct_reason(const PropertyTagDataFull& data) {
  std::string reason = "native struct of unknown layout";
  std::visit(Overloaded{
                 [&](const tag::Struct& s) {
                   if (s.struct_type.kind() == StructType::Kind::Raw && s.struct_type.name()) {
                     reason += ": " + std::string(*s.struct_type.name());
                   }
                 },
                 [&](const tag::Array& a) { reason = native_struct_reason(*a.inner); },
                 [&](const tag::Set& s) { reason = native_struct_reason(*s.key_type); },
                 [&](const tag::Map& m) {
                   reason = contains_raw_struct(*m.key_type) ? native_struct_reason(*m.key_type)
                                                             : native_struct_reason(*m.value_type);
                 },
                 [](const auto&) {},
             },
             data.value);
  return reason;
}

Delegate read_delegate(ReadContext& context) {
  std::string_view object = context.read_string_view();
  return {object, context.read_string_view()};
}

List<Delegate> read_delegates(ReadContext& context) {
  std::uint32_t count = context.read_u32();
  ListBuilder<Delegate> delegates(context.lists());
  for (std::uint32_t i = 0; i < count; ++i) delegates.push(read_delegate(context));
  return delegates.finish(context.arena());
}

FieldPath read_field_path(ReadContext& context) {
  std::uint32_t count = context.read_u32();
  ListBuilder<std::string_view> path(context.lists());
  for (std::uint32_t i = 0; i < count; ++i) path.push(context.read_string_view());
  FieldPath field_path{path.finish(context.arena()), {}};
  field_path.owner = context.read_string_view();
  return field_path;
}

// A lone value of a type that names no kind of element.
Property read_other(ReadContext& context, PropertyType type) {
  auto& c = context;
  switch (type) {
    case PropertyType::FieldPathProperty:
      return {prop::FieldPath{c.arena().make(read_field_path(c))}};
    case PropertyType::DelegateProperty:
      return {prop::Delegate{c.arena().make(read_delegate(c))}};
    case PropertyType::MulticastDelegateProperty:
      return {prop::MulticastDelegate{read_delegates(c)}};
    case PropertyType::MulticastInlineDelegateProperty:
      return {prop::MulticastInlineDelegate{read_delegates(c)}};
    case PropertyType::MulticastSparseDelegateProperty:
      return {prop::MulticastSparseDelegate{read_delegates(c)}};
    default:
      break;
  }
  throw SaveReadError::other(std::string(to_string(type)) + " has no single-value form");
}

// A lone value of the kind `kind` (of the type `data` describes) as a property.
Property read_element_property(ReadContext& context, std::size_t kind,
                               const PropertyTagDataFull& data) {
  return ElementKinds::visit(kind, [&]<class Kind>(Kind) {
    return read_lone_property<Kind>(context, struct_type_of(data));
  });
}

}  // namespace

std::optional<PropertyTagFull> read_tag(ReadContext& context) {
  return context.has_newer_tags() ? read_newer_tag(context) : read_older_tag(context);
}

Properties read_properties(ReadContext& context) {
  ReadContext::Nested level(context);
  ListBuilder<PropertyEntry> read(context.lists());
  const std::uint64_t start = context.position();
  std::uint64_t tag_offset = start;
  while (std::optional<PropertyTagFull> tag = read_tag(context)) {
    const Property value = read_entry_value(context, *tag, tag_offset);
    read.push(PropertyKey{tag->index, tag->name}, value);
    tag_offset = context.position();
  }
  return Properties::build(context.arena(), start, read.elements());
}

Property read_entry_value(ReadContext& context, const PropertyTagFull& tag,
                          std::uint64_t tag_offset, FailedValue failed) {
  Property value;
  const std::uint64_t start = context.position();
  if (contains_raw_struct(tag.data)) {
    value = read_raw(context, start, tag.size, failed, native_struct_reason(tag.data), start);
  } else {
    try {
      // A value is decoded within its stated extent. Without that bound a
      // corrupt value could read on to the end of the input before failing,
      // and a file full of such values would cost quadratic time.
      ReadLimit extent(context.reader, start + tag.size);
      value = read_property_value(context, tag);
    } catch (const SaveReadError& error) {
      if (error.ends_read()) throw;
      value = read_raw(context, start, tag.size, failed, error.to_string(), context.position());
    }
  }
  const std::uint64_t end = context.position();
  if (end - start != tag.size) {
    context.size_mismatches().push_back({tag_offset, static_cast<std::uint32_t>(end - start)});
  }
  return value;
}

Property read_property_value(ReadContext& context, const PropertyTagFull& tag) {
  Arena& arena = context.arena();
  return std::visit(
      Overloaded{
          [&](const tag::Array&) {
            return Property{prop::Array{arena.make(read_array(context, tag))}};
          },
          [&](const tag::Set&) { return Property{prop::Set{arena.make(read_set(context, tag))}}; },
          [&](const tag::Map&) { return Property{prop::Map{arena.make(read_map(context, tag))}}; },
          [&](const tag::Bool& b) { return Property{prop::Bool{b.value}}; },
          [&](const tag::Other& o) {
            const std::optional<std::size_t> kind = single_kind(tag.data);
            return kind ? read_element_property(context, *kind, tag.data)
                        : read_other(context, o.type);
          },
          // Bytes, enumerations and structs are kinds of element.
          [&](const auto&) {
            return read_element_property(context, single_kind(tag.data).value(), tag.data);
          },
      },
      tag.data.value);
}

}  // namespace stockrill
