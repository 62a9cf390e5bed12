// Property tags of engine 5.4 and later: the flag byte, the type-name tree and
// its conversion, malformed trees and deep nesting.

#include <gtest/gtest.h>

#include "reader/property.hpp"
#include "reader/property_list.hpp"
#include "reader_test_support.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;
using test::newer_property;
using test::TypeNode;

// Every save and single-tag read in this file uses this version. It is passed to test::save,
// test::header and set_versions, so tags carry the flag byte and the type tree.
constexpr Engine kEngine{5, 4};

// Builds one type-tree node: a name plus its child parameters, where an empty list makes a leaf.
// Every tree below is made of these nodes.
TypeNode node(std::string name, std::vector<TypeNode> parameters = {}) {
  return {std::move(name), std::move(parameters)};
}
// Builds the three-level shape StructProperty, then struct name, then package. The cases below
// expect it to convert to the path package + "." + name, such as "/Script/Game.Thing". With the
// default package, names such as Vector or Box2D map to known struct kinds.
TypeNode struct_node(std::string name, std::string package = "/Script/CoreUObject") {
  return node("StructProperty", {node(std::move(name), {node(std::move(package))})});
}
// The IntProperty leaf. It serves as a plain element type and, in the malformed cases, as a
// surplus child.
const TypeNode kInt = node("IntProperty");

// The expected tag data for a struct tree. The default FGuid stands for trees that carry no GUID
// node.
PropertyTagDataFull struct_data(StructType type, FGuid id = {}) {
  return {tag::Struct{type, id}};
}
// The expected tag data for types whose tree adds nothing beyond the type itself, such as
// IntProperty.
PropertyTagDataFull other(PropertyType type) {
  return {tag::Other{type}};
}

// A trailing Int property holding 99. Tests append it after a property under test, and reading 99
// back shows that the reader resumed at the right byte.
Bytes after() {
  return newer_property("After", kInt, Bytes{}.i32(99));
}

// Reads one tag from `bytes` in a 5.4 context. The tag's texts point into the
// input and into the context's arena, so both are kept.
std::optional<PropertyTagFull> read_one_tag(const Bytes& bytes, std::uint64_t* consumed = nullptr) {
  // keep copies the bytes into static storage, so the span and the tag's text views stay valid
  // after this function returns.
  ReadContext context(std::span(test::keep(bytes).data()));
  test::set_versions(context, kEngine);
  auto tag = read_tag(context);
  test::keep(context.release_arena());
  if (consumed != nullptr) *consumed = context.position();
  return tag;
}

// One flag-byte case: the flag byte, the bytes those flags announce right after it, and the GUID
// and array index the tag should report.
struct FlagCase {
  std::uint8_t flags;
  Bytes announced;
  std::optional<FGuid> id;
  std::uint32_t index;
};

TEST(NewerTag, FlagsAnnounceTheIndexAndThenTheGuid) {
  // Bit 0x01 announces a u32 array index and bit 0x02 a 16-byte GUID; with both set, the index
  // comes first. 0x0B also sets 0x08, which adds no bytes to an Int tag. In the tree cases, 0x08
  // is the bit that selects raw for unknown structs.
  const FlagCase cases[] = {
      {0x00, {}, std::nullopt, 0},
      {0x01, Bytes{}.u32(7), std::nullopt, 7},
      {0x02, Bytes{}.guid(1, 2, 3, 4), FGuid{1, 2, 3, 4}, 0},
      {0x03, Bytes{}.u32(7).guid(1, 2, 3, 4), FGuid{1, 2, 3, 4}, 7},
      {0x0B, Bytes{}.u32(7).guid(1, 2, 3, 4), FGuid{1, 2, 3, 4}, 7},
  };
  for (const FlagCase& c : cases) {
    // The cast makes the trace print the flags as a number, not as a uint8_t character.
    SCOPED_TRACE(static_cast<int>(c.flags));
    Bytes bytes = newer_property("A", kInt, Bytes{}.i32(5), c.flags, c.announced);
    std::uint64_t consumed = 0;
    // The 4 is the declared value size of the i32. The index is 0 whenever bit 0x01 is clear.
    EXPECT_EQ(read_one_tag(bytes, &consumed),
              (PropertyTagFull{"A", c.id, 4, c.index, other(PropertyType::IntProperty)}));
    // Only the 4 value bytes are left unread, so the tag ended exactly where the value begins.
    EXPECT_EQ(consumed, bytes.size() - 4);

    // A full read must key the property by name and by the announced index, for example ("A", 7)
    // under flags 0x01.
    Save save = test::read_valid(test::save(kEngine, bytes));
    EXPECT_NE(save.properties.find("A", c.index), nullptr);
  }
  // When the input holds only the end marker, read_tag yields no tag.
  EXPECT_EQ(read_one_tag(test::none()), std::nullopt);
}

TEST(NewerTag, BoolValueIsFlag0x10) {
  // A newer Bool tag has no value bytes: bit 0x10 holds the value, and its absence means false.
  Bytes p = newer_property("Yes", node("BoolProperty"), {}, 0x10);
  p.raw(newer_property("No", node("BoolProperty"), {}, 0x00));
  // 0x13 is 0x10 | 0x02 | 0x01, so the value bit works together with an announced index of 1 and a
  // GUID.
  p.raw(newer_property("Indexed", node("BoolProperty"), {}, 0x13, Bytes{}.u32(1).guid(0, 0, 0, 1)));
  Save save = test::read_valid(test::save(kEngine, p));
  EXPECT_TRUE(test::property_as<prop::Bool>(save.properties, "Yes").value);
  EXPECT_FALSE(test::property_as<prop::Bool>(save.properties, "No").value);
  ASSERT_NE(save.properties.find("Indexed", 1), nullptr);
  EXPECT_EQ(*save.properties.find("Indexed", 1), (Property{prop::Bool{true}}));
}

struct TreeCase {
  const char* label;
  TypeNode type;
  std::uint8_t flags;
  PropertyTagDataFull expected;
};

TEST(NewerTag, TypeTreesConvertToTagData) {
  using K = StructType::Kind;
  // The four words match the 32 hex digits used below, taken 8 at a time: 01234567, 89abcdef,
  // FEDCBA98, 76543210. Both letter cases are accepted.
  const FGuid guid{0x01234567, 0x89abcdef, 0xFEDCBA98, 0x76543210};
  // Flag 0x08 decides between raw and property-list form only for unknown struct paths. Known
  // paths and the generic Struct path ignore it. The map case shows that the flag reaches nested
  // parameters.
  const TreeCase cases[] = {
      {"a plain type", kInt, 0, other(PropertyType::IntProperty)},
      {"an array of Vector structs",
       node("ArrayProperty", {struct_node("Vector")}),
       0,
       {tag::Array{struct_data(K::Vector)}}},
      {"a known struct path ignores the native flag", struct_node("Box2D"), 0x08,
       struct_data(K::Box2D)},
      {"GameplayTagContainer in its own package",
       struct_node("GameplayTagContainer", "/Script/GameplayTags"), 0,
       struct_data(K::GameplayTagContainer)},
      {"an unknown path with the native flag is raw", struct_node("Thing", "/Script/Game"), 0x08,
       struct_data(StructType::raw("/Script/Game.Thing"))},
      {"an unknown path without it is a named property list", struct_node("Thing", "/Script/Game"),
       0, struct_data(StructType::property_list("/Script/Game.Thing"))},
      {"the generic Struct path is an unnamed property list", struct_node("Struct"), 0x08,
       struct_data(StructType::property_list())},
      {"a struct GUID of 32 digits",
       node("StructProperty",
            {node("Thing", {node("/Script/Game")}), node("0123456789abcdefFEDCBA9876543210")}),
       0, struct_data(StructType::property_list("/Script/Game.Thing"), guid)},
      {"the same GUID with dashes",
       node("StructProperty",
            {node("Thing", {node("/Script/Game")}), node("01234567-89ab-cdef-FEDC-BA9876543210")}),
       0, struct_data(StructType::property_list("/Script/Game.Thing"), guid)},
      {"a byte without an enum", node("ByteProperty"), 0, {tag::Byte{}}},
      {"a byte with an enum",
       node("ByteProperty", {node("EMode", {node("/Script/Game")})}),
       0,
       {tag::Byte{"/Script/Game.EMode"}}},
      {"an enum with its underlying type",
       node("EnumProperty", {node("EColor", {node("/Script/Game")}), node("ByteProperty")}),
       0,
       {tag::Enum{"/Script/Game.EColor", "ByteProperty"}}},
      {"a set names its element struct",
       node("SetProperty", {struct_node("Vector")}),
       0,
       {tag::Set{struct_data(K::Vector)}}},
      {"a map names key and value structs and passes the flags down",
       node("MapProperty", {struct_node("IntPoint"), struct_node("Thing", "/Script/Game")}),
       0x08,
       {tag::Map{struct_data(K::IntPoint), struct_data(StructType::raw("/Script/Game.Thing"))}}},
      {"nested containers",
       node("ArrayProperty", {node("ArrayProperty", {kInt})}),
       0,
       {tag::Array{PropertyTagDataFull{tag::Array{other(PropertyType::IntProperty)}}}}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The value is left empty because read_one_tag reads only the tag.
    auto tag = read_one_tag(newer_property("A", c.type, {}, c.flags));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->data, c.expected);
  }
}

TEST(NewerTag, ValuesFollowTheTree) {
  // A count of 2, then six doubles read as two Vectors of three f64 each: (1,2,3) and (4,5,6).
  Bytes vectors = Bytes{}.u32(2).f64(1).f64(2).f64(3).f64(4).f64(5).f64(6);
  Bytes thing = test::none();  // a property list, or raw bytes with the native flag
  Bytes p = newer_property("Vectors", node("ArrayProperty", {struct_node("Vector")}), vectors);
  p.raw(newer_property("Native", struct_node("Thing", "/Script/Game"), thing, 0x08));
  p.raw(newer_property("List", struct_node("Thing", "/Script/Game"), thing));
  // A leading u32 zero that yields no entries, then a count of 1, then key IntPoint{1,2} and value
  // 3.
  p.raw(newer_property("Points", node("MapProperty", {struct_node("IntPoint"), kInt}),
                       Bytes{}.u32(0).u32(1).i32(1).i32(2).i32(3)));
  // Outer count 1, inner count 1, then the int 5. This shape has no vector form, so it is kept as
  // these 9 bytes.
  Bytes nested = Bytes{}.u32(1).u32(1).i32(5);
  p.raw(newer_property("Nested", node("ArrayProperty", {node("ArrayProperty", {kInt})}), nested));
  p.raw(after());
  Save save = test::read_valid(test::save(kEngine, p));
  const Properties& r = save.properties;
  // The five properties built above plus After.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(*test::property_as<prop::Array>(r, "Vectors").value,
            test::run<vec::Struct>({{test::ref(Vector{1, 2, 3})}, {test::ref(Vector{4, 5, 6})}}));
  const RawValue& native = *test::property_as<prop::Raw>(r, "Native").value;
  EXPECT_EQ(native.bytes, test::list(thing.data()));
  // Kept raw without a try: the reason names the struct, the offset is the value's own.
  EXPECT_EQ(native.reason, "native struct of unknown layout: /Script/Game.Thing");
  // No decode was attempted, so the offset is the value's own start in the input. In the Recovery
  // tests it is instead where the decoder stopped.
  EXPECT_EQ(native.offset, static_cast<std::uint64_t>(native.bytes.data() - save.bytes.data()));
  // Without the native flag, the same end-marker bytes decode as an empty property list.
  EXPECT_EQ(*test::property_as<prop::Struct>(r, "List").value, (StructValue{Properties{}}));
  EXPECT_EQ(*test::property_as<prop::Map>(r, "Points").value,
            (MapValue{test::run<vec::Struct>({{IntPoint{1, 2}}}), test::run<vec::Int>({3})}));
  // An array of arrays has no vector form: kept raw.
  EXPECT_EQ(test::property_as<prop::Raw>(r, "Nested").value->bytes, test::list(nested.data()));
  // Reading After shows that each raw or decoded value above consumed exactly its declared size.
  EXPECT_EQ(test::property_as<prop::Int>(r, "After").value, 99);
}

TEST(NewerTag, UndefinedAndUnsupportedFlagsFailTheRead) {
  // Bit 0x20 and higher are unknown. 0x21 shows that a known bit set beside them does not rescue
  // the tag.
  for (unsigned flags : {0x20u, 0x21u, 0x80u, 0xFFu}) {
    Bytes bytes = test::header(kEngine).raw(
        newer_property("A", kInt, Bytes{}.i32(1), static_cast<std::uint8_t>(flags)));
    // The reported offset lies 4 bytes before the end, just ahead of the i32 value.
    EXPECT_EQ(test::failure_text(bytes),
              "at offset " + std::to_string(bytes.size() - 4) + ": unknown EPropertyTagFlags bits");
  }
  // 0x04 is not treated as an unknown bit. It fails with a different message, and that message
  // names the bit.
  auto extensions =
      test::read(test::header(kEngine).raw(newer_property("A", kInt, Bytes{}.i32(1), 0x04)).u64(0));
  ASSERT_FALSE(extensions);
  EXPECT_EQ(extensions.error().error.kind(), SaveReadError::Kind::Other);
  EXPECT_NE(extensions.error().error.payload().find("0x04"), std::string::npos);
}

TEST(NewerTag, MalformedTreesFailTheTagInAnOrderlyWay) {
  const TypeNode package = node("/Script/Game");
  // These cases cover wrong parameter counts, children on leaves or on package and GUID nodes, and
  // GUID nodes with 31 or 33 digits or a non-hex digit. Each must fail as Kind::Other, not crash
  // or read on.
  const TypeNode malformed[] = {
      node("ArrayProperty"),
      node("ArrayProperty", {kInt, kInt}),
      node("SetProperty"),
      node("MapProperty", {kInt}),
      node("MapProperty", {kInt, kInt, kInt}),
      node("BoolProperty", {kInt}),
      node("ByteProperty", {node("E", {package}), node("F", {package})}),
      node("ByteProperty", {node("E")}),
      node("EnumProperty", {node("E", {package})}),
      node("EnumProperty", {node("E", {package}), node("ByteProperty", {kInt})}),
      node("EnumProperty", {node("E", {package, package}), node("ByteProperty")}),
      node("StructProperty"),
      node("StructProperty",
           {node("S", {package}), node("0123456789abcdef0123456789abcdef"), kInt}),
      node("StructProperty", {node("S", {node("/Script/Game", {kInt})})}),
      node("StructProperty", {node("S", {package}), node("0123456789abcdef0123456789abcde")}),
      node("StructProperty", {node("S", {package}), node("0123456789abcdef0123456789abcdef0")}),
      node("StructProperty", {node("S", {package}), node("0123456789abcdef0123456789abcdeg")}),
      node("StructProperty",
           {node("S", {package}), node("0123456789abcdef0123456789abcdef", {kInt})}),
      node("IntProperty", {kInt}),
  };
  for (const TypeNode& type : malformed) {
    SCOPED_TRACE(type.name + " with " + std::to_string(type.parameters.size()) + " parameters");
    // The value is left empty; the tree alone must make the read fail.
    auto result = test::read(test::save(kEngine, newer_property("A", type, {})));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().error.kind(), SaveReadError::Kind::Other);
  }
}

TEST(NewerTag, UnknownPlainNameIsAnUnknownPropertyType) {
  // An unknown leaf fails the same way whether it stands at the root or inside an array.
  for (const TypeNode& type : {node("FooProperty"), node("ArrayProperty", {node("FooProperty")})}) {
    // The tree is converted once size and flags are read.
    Bytes bytes = test::header(kEngine).raw(newer_property("A", type, {}));
    EXPECT_EQ(test::failure_text(bytes),
              "at offset " + std::to_string(bytes.size()) + ": unknown property type: FooProperty");
  }
}

TEST(NewerTag, ATagFailureInsideAStructMakesTheStructRaw) {
  // Bit 0x40 makes the nested tag fail. The failure stays inside S and does not end the root list.
  Bytes nested = newer_property("Bad", kInt, Bytes{}.i32(1), 0x40).raw(test::none());
  Bytes p = newer_property("S", struct_node("Thing", "/Script/Game"), nested);
  p.raw(after());
  Save save = test::read_valid(test::save(kEngine, p));
  // S keeps exactly the nested bytes, and After still reads, so the outer list skipped S by its
  // declared size.
  EXPECT_EQ(test::property_as<prop::Raw>(save.properties, "S").value->bytes,
            test::list(nested.data()));
  EXPECT_EQ(test::property_as<prop::Int>(save.properties, "After").value, 99);
}

TEST(NewerTag, DeepTypeTreesEndTheReadInAnOrderlyWay) {
  // Each level is a name followed by a child count of 1. The IntProperty leaf has a count of 0, so
  // depth gives the number of ArrayProperty levels.
  auto tree = [](int depth) {
    Bytes bytes;
    for (int i = 0; i < depth; ++i) bytes.str("ArrayProperty").u32(1);
    return bytes.str("IntProperty").u32(0);
  };
  // Shallow trees read (the value, an array of arrays, is kept raw).
  Bytes shallow = test::header(kEngine).str("A").raw(tree(100)).u32(4).u8(0).u32(0);
  // The end marker closes the root list, followed by four more bytes.
  shallow.raw(test::none()).u32(0);
  EXPECT_TRUE(test::read(shallow));

  // The deep input ends right after its value with no end marker, so the read must be refused as
  // too deeply nested before that point.
  Bytes deep = test::header(kEngine).str("A").raw(tree(10000)).u32(4).u8(0).u32(0);
  auto result = test::read(deep);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().error.kind(), SaveReadError::Kind::Other);
  EXPECT_NE(result.error().error.payload().find("nesting"), std::string::npos);
}

}  // namespace
}  // namespace stockrill
