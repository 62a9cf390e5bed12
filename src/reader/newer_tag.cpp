/*
 * Reads the newer property-tag form, in which a tag's type is a recursive type-name tree, and
 * turns that tree into the same tag description the older form yields. read_newer_tag reads the
 * name, the tree, the size and the flag byte, then hands the tree and flags to convert_type_name.
 * That function recurses through container parameters and builds enum and struct names in the
 * arena. The flag bits decide which trailing fields are read and, for bools and structs, part of
 * the description. Any tree shape the converter does not expect ends in a SaveReadError.
 */
#include "reader/newer_tag.hpp"

#include <string>

#include "format/hex.hpp"
#include "reader/read_context.hpp"

namespace stockrill {

namespace {

[[noreturn]] void malformed(const TypeName& type, const char* problem) {
  throw SaveReadError::other("malformed type name " + std::string(type.name) + ": " + problem);
}

void expect_parameters(const TypeName& type, std::size_t count) {
  if (type.parameters.size() != count) malformed(type, "wrong number of parameters");
}

// An enum or struct parameter names its package as its only parameter: the
// full name is "{package}.{name}".
std::string_view qualified_name(const TypeName& type, Arena& arena) {
  expect_parameters(type, 1);
  const TypeName& package = type.parameters[0];
  expect_parameters(package, 0);
  std::string name;
  name.reserve(package.name.size() + 1 + type.name.size());
  name.append(package.name).append(".").append(type.name);
  // The local string dies on return, so the returned view must point at the arena's copy.
  return arena.copy(std::string_view(name));
}

// 32 hexadecimal digits, dashes ignored, read as four big-endian groups of eight.
FGuid parse_guid(const TypeName& type) {
  expect_parameters(type, 0);
  std::uint32_t words[4] = {};
  std::size_t digits = 0;
  for (char c : type.name) {
    if (c == '-') continue;
    int value = hex_digit_value(c);
    // Checking digits == 32 before the shift stops a 33rd digit from writing to words[4].
    if (value < 0 || digits == 32) malformed(type, "not a GUID of 32 hexadecimal digits");
    // Each digit shifts four bits into the word that digits 0-7, 8-15, and so on fill, so the
    // first digit of a group ends up in the top nibble; "0000000A" as the first group gives a ==
    // 0xA.
    words[digits / 8] = (words[digits / 8] << 4) | static_cast<std::uint32_t>(value);
    ++digits;
  }
  if (digits != 32) malformed(type, "not a GUID of 32 hexadecimal digits");
  return {words[0], words[1], words[2], words[3]};
}

PropertyTagDataFull convert_parameter(const TypeName& type, std::size_t at, std::uint8_t flags,
                                      Arena& arena) {
  // Checked here as well as by callers, so a bad count never indexes past the parameters.
  if (type.parameters.size() <= at) malformed(type, "missing parameter");
  return convert_type_name(type.parameters[at], flags, arena);
}

}  // namespace

TypeName read_type_name(ReadContext& context) {
  ReadContext::Nested level(context);
  TypeName type;
  type.name = context.read_string_view();
  std::uint32_t count = context.read_u32();
  // Each parameter takes at least 8 bytes, so the count is checked by the
  // reads themselves; the vector grows as parameters arrive.
  for (std::uint32_t i = 0; i < count; ++i) type.parameters.push_back(read_type_name(context));
  return type;
}

PropertyTagDataFull convert_type_name(const TypeName& type, std::uint8_t flags, Arena& arena) {
  std::string_view name = type.name;
  if (name == "ArrayProperty") {
    expect_parameters(type, 1);
    return {tag::Array{convert_parameter(type, 0, flags, arena)}};
  }
  if (name == "SetProperty") {
    expect_parameters(type, 1);
    return {tag::Set{convert_parameter(type, 0, flags, arena)}};
  }
  if (name == "MapProperty") {
    expect_parameters(type, 2);
    return {tag::Map{convert_parameter(type, 0, flags, arena),
                     convert_parameter(type, 1, flags, arena)}};
  }
  if (name == "BoolProperty") {
    expect_parameters(type, 0);
    return {tag::Bool{(flags & tag_flags::kBoolTrue) != 0}};
  }
  if (name == "ByteProperty") {
    if (type.parameters.size() > 1) malformed(type, "wrong number of parameters");
    // With no parameter the byte is a plain number; with one, that parameter names its enum by
    // package.
    if (type.parameters.empty()) return {tag::Byte{}};
    return {tag::Byte{qualified_name(type.parameters[0], arena)}};
  }
  if (name == "EnumProperty") {
    expect_parameters(type, 2);
    expect_parameters(type.parameters[1], 0);
    return {tag::Enum{qualified_name(type.parameters[0], arena), type.parameters[1].name}};
  }
  if (name == "StructProperty") {
    if (type.parameters.empty() || type.parameters.size() > 2) {
      malformed(type, "wrong number of parameters");
    }
    // The struct type depends on both its qualified path and whether the binary-or-native bit is
    // set.
    StructType struct_type =
        struct_type_from_path(qualified_name(type.parameters[0], arena),
                              (flags & tag_flags::kBinaryOrNativeSerialize) != 0);
    // Without a second parameter the struct's id is a default-constructed FGuid.
    FGuid id = type.parameters.size() == 2 ? parse_guid(type.parameters[1]) : FGuid{};
    return {tag::Struct{struct_type, id}};
  }
  // Any other name must be a known plain type with no parameters. An unknown name is reported with
  // its own error kind rather than as a malformed tree.
  std::optional<PropertyType> plain = property_type_from_name(name);
  if (!plain) throw SaveReadError(SaveReadError::Kind::UnknownPropertyType, std::string(name));
  expect_parameters(type, 0);
  return {tag::Other{*plain}};
}

std::optional<PropertyTagFull> read_newer_tag(ReadContext& context) {
  std::string_view name = context.read_string_view();
  if (name == "None") return std::nullopt;
  TypeName type = read_type_name(context);
  std::uint32_t size = context.read_u32();
  std::uint8_t flags = context.read_u8();
  // The defined bits run from 0x01 to 0x10, so any value from 0x20 up carries an undefined bit;
  // 0x21 is rejected.
  if (flags >= tag_flags::kFirstUndefined) {
    throw SaveReadError::other("unknown EPropertyTagFlags bits");
  }
  // Conversion reads no input, so it may come before the index and GUID, which follow the type in
  // the input.
  PropertyTagDataFull data = convert_type_name(type, flags, context.arena());
  std::uint32_t index = (flags & tag_flags::kHasArrayIndex) ? context.read_u32() : 0;
  std::optional<FGuid> id;
  if (flags & tag_flags::kHasPropertyGuid) id = context.read_guid();
  // The extensions bit is checked only after the index and GUID have been read, and any tag that
  // sets it is refused.
  if (flags & tag_flags::kHasPropertyExtensions) {
    throw SaveReadError::other("unsupported EPropertyTagFlags bit 0x04 (property extensions)");
  }
  return PropertyTagFull{name, id, size, index, std::move(data)};
}

}  // namespace stockrill
