/*
 * Renders tag type descriptions as the debug text used in error messages, and tests whether a
 * description holds a Raw struct. Both walk the PropertyTagDataFull variant recursively, following
 * array inner, set key and map key and value descriptions. describe builds its text from the small
 * helpers above it, so names and GUIDs are printed the same way at every level of nesting.
 */
#include "reader/property_tag.hpp"

#include "format/overloaded.hpp"

namespace stockrill {

namespace {

// Escapes each quote and backslash with a backslash, e.g. a"b becomes "a\"b".
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// An absent text prints as None and an empty one as Some(""), so the two stay distinct.
std::string optional_quoted(const std::optional<std::string_view>& text) {
  return text ? "Some(" + quoted(*text) + ")" : "None";
}

// The four GUID words are printed as unsigned decimal numbers, not hex.
std::string describe_guid(const FGuid& g) {
  return "FGuid { a: " + std::to_string(g.a) + ", b: " + std::to_string(g.b) +
         ", c: " + std::to_string(g.c) + ", d: " + std::to_string(g.d) + " }";
}

std::string describe_struct_type(const StructType& type) {
  std::string out(to_string(type.kind()));
  // Only Raw and Struct kinds carry a name; a Raw name is always quoted, an absent one as "",
  // while a Struct name keeps the Some/None form.
  if (type.kind() == StructType::Kind::Raw || type.kind() == StructType::Kind::Struct) {
    out += '(';
    out += type.kind() == StructType::Kind::Raw ? quoted(type.name().value_or(""))
                                                : optional_quoted(type.name());
    out += ')';
  }
  return out;
}

// Each container recurses into its inner descriptions, so the output nests as deeply as the tag's
// own description.
std::string describe_data(const PropertyTagDataFull& data) {
  return std::visit(
      Overloaded{
          [](const tag::Array& a) { return "Array(" + describe_data(*a.inner) + ")"; },
          [](const tag::Struct& s) {
            return "Struct { struct_type: " + describe_struct_type(s.struct_type) +
                   ", id: " + describe_guid(s.id) + " }";
          },
          [](const tag::Set& s) { return "Set { key_type: " + describe_data(*s.key_type) + " }"; },
          [](const tag::Map& m) {
            return "Map { key_type: " + describe_data(*m.key_type) +
                   ", value_type: " + describe_data(*m.value_type) + " }";
          },
          [](const tag::Byte& b) { return "Byte(" + optional_quoted(b.enum_name) + ")"; },
          [](const tag::Enum& e) {
            return "Enum(" + quoted(e.enum_name) + ", " + optional_quoted(e.underlying_type) + ")";
          },
          [](const tag::Bool& b) { return std::string(b.value ? "Bool(true)" : "Bool(false)"); },
          [](const tag::Other& o) { return "Other(" + std::string(to_string(o.type)) + ")"; },
      },
      data.value);
}

}  // namespace

bool contains_raw_struct(const PropertyTagDataFull& data) {
  return std::visit(
      Overloaded{
          [](const tag::Array& a) { return contains_raw_struct(*a.inner); },
          [](const tag::Struct& s) { return s.struct_type.kind() == StructType::Kind::Raw; },
          [](const tag::Set& s) { return contains_raw_struct(*s.key_type); },
          [](const tag::Map& m) {
            // A map counts when either its keys or its values hold one.
            return contains_raw_struct(*m.key_type) || contains_raw_struct(*m.value_type);
          },
          [](const auto&) { return false; },
      },
      data.value);
}

// The id prints as Some(FGuid {...}) or None, and size and index print in decimal.
std::string describe(const PropertyTagFull& tag) {
  return "PropertyTagFull { name: " + quoted(tag.name) +
         ", id: " + (tag.id ? "Some(" + describe_guid(*tag.id) + ")" : std::string("None")) +
         ", size: " + std::to_string(tag.size) + ", index: " + std::to_string(tag.index) +
         ", data: " + describe_data(tag.data) + " }";
}

}  // namespace stockrill
