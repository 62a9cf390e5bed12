// One description written in the older tag form (engine 4.27) and in the newer
// form (engine 5.4) reads to the same property tree.

#include <gtest/gtest.h>

#include "reader/property.hpp"
#include "reader_test_support.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;
using test::newer_property;
using test::older_property;
using test::TypeNode;

constexpr Engine kOlder{4, 27};
// item_list and description write the newer form when the engine is at least 5.4.
constexpr Engine kNewer{5, 4};

// A type tree node: a type name with its type parameters.
TypeNode node(std::string name, std::vector<TypeNode> parameters = {}) {
  return {std::move(name), std::move(parameters)};
}
// A name whose only parameter is its package.
TypeNode in_package(std::string name, std::string package) {
  return node(std::move(name), {node(std::move(package))});
}
// A struct type: StructProperty parameterised by the struct name in its package.
TypeNode struct_node(std::string name, std::string package) {
  return node("StructProperty", {in_package(std::move(name), std::move(package))});
}

// Coordinates are 32-bit floats in the older save and 64-bit in the newer one;
// the values are exact in both.
Bytes coordinates(Engine engine, std::initializer_list<double> values) {
  Bytes bytes;
  // Only the major version is checked here, so any engine 5 writes doubles.
  for (double v : values) engine.major >= 5 ? bytes.f64(v) : bytes.f32(static_cast<float>(v));
  return bytes;
}

// An item: a property list holding a name, a count and an array of vectors.
Bytes item_list(Engine engine, const char* name, std::int32_t count) {
  bool newer = engine.at_least(5, 4);
  Bytes vectors = Bytes{}.u32(2);
  // Only the older form puts an inner struct tag before the elements. The newer form carries the
  // element type in the type tree instead.
  if (!newer) {
    vectors.raw(test::inner_struct_tag("Vector"));
  }
  vectors.raw(coordinates(engine, {1, 2, 3, -0.5, 0.25, 1024}));
  Bytes b;
  if (newer) {
    b.raw(newer_property("Name", node("StrProperty"), Bytes{}.str(name)));
    b.raw(newer_property("Count", node("IntProperty"), Bytes{}.i32(count)));
    b.raw(newer_property(
        "Where", node("ArrayProperty", {struct_node("Vector", "/Script/CoreUObject")}), vectors));
  } else {
    b.raw(older_property(engine, "Name", "StrProperty", {}, Bytes{}.str(name)));
    b.raw(older_property(engine, "Count", "IntProperty", {}, Bytes{}.i32(count)));
    b.raw(older_property(engine, "Where", "ArrayProperty", Bytes{}.str("StructProperty"), vectors));
  }
  return b.raw(test::none());
}

Bytes description(Engine engine) {
  bool newer = engine.at_least(5, 4);
  Bytes item = item_list(engine, "Rifle", 40);
  // A map value is a leading zero count, then the count of two, then each name followed by its
  // item list.
  Bytes map = Bytes{}
                  .u32(0)
                  .u32(2)
                  .str("a")
                  .raw(item_list(engine, "A", 1))
                  .str("b")
                  .raw(item_list(engine, "B", 2));
  // The set is a leading zero count, then three integers.
  Bytes set = Bytes{}.u32(0).u32(3).i32(5).i32(6).i32(7);
  Bytes label = Bytes{}.str("EMode::Fast");
  Bytes p;
  if (newer) {
    p.raw(newer_property("Item", struct_node("Item", "/Script/Game"), item));
    p.raw(newer_property(
        "Items", node("MapProperty", {node("NameProperty"), struct_node("Item", "/Script/Game")}),
        map));
    p.raw(newer_property("Ids", node("SetProperty", {node("IntProperty")}), set));
    // In the newer form Flag and Off have empty values and carry flag arguments 0x10 and 0x01, and
    // Off adds u32(2). These must read the same as the older tags' bytes 1 and 0 with index 2.
    p.raw(newer_property("Flag", node("BoolProperty"), {}, 0x10));
    p.raw(newer_property("Off", node("BoolProperty"), {}, 0x01, Bytes{}.u32(2)));
    p.raw(newer_property(
        "Colour",
        node("EnumProperty", {in_package("EColor", "/Script/Game"), node("ByteProperty")}),
        Bytes{}.str("EColor::Red")));
    p.raw(newer_property("Number", node("ByteProperty"), Bytes{}.u8(9)));
    p.raw(
        newer_property("Mode", node("ByteProperty", {in_package("EMode", "/Script/Game")}), label));
    p.raw(newer_property("Bytes", node("ArrayProperty", {node("ByteProperty")}),
                         Bytes{}.u32(2).u8(1).u8(2)));
  } else {
    p.raw(older_property(engine, "Item", "StructProperty", Bytes{}.str("Item").guid(0, 0, 0, 0),
                         item));
    p.raw(older_property(engine, "Items", "MapProperty",
                         Bytes{}.str("NameProperty").str("StructProperty"), map));
    p.raw(older_property(engine, "Ids", "SetProperty", Bytes{}.str("IntProperty"), set));
    p.raw(older_property(engine, "Flag", "BoolProperty", Bytes{}.u8(1), {}));
    p.raw(older_property(engine, "Off", "BoolProperty", Bytes{}.u8(0), {}, 2));
    p.raw(older_property(engine, "Colour", "EnumProperty", Bytes{}.str("EColor"),
                         Bytes{}.str("EColor::Red")));
    // An enum name of None in the older tag, or no parameter in the newer one, reads as a plain
    // byte. Mode's enum name instead makes the value a label string.
    p.raw(older_property(engine, "Number", "ByteProperty", Bytes{}.str("None"), Bytes{}.u8(9)));
    p.raw(older_property(engine, "Mode", "ByteProperty", Bytes{}.str("EMode"), label));
    p.raw(older_property(engine, "Bytes", "ArrayProperty", Bytes{}.str("ByteProperty"),
                         Bytes{}.u32(2).u8(1).u8(2)));
  }
  return test::save(engine, p);
}

TEST(TagForms, OlderAndNewerFormsReadToTheSameTree) {
  Save older = test::read_valid(description(kOlder));
  Save newer = test::read_valid(description(kNewer));
  ASSERT_EQ(older.properties.size(), 9u);
  // Equal lists mean equal keys, order and values. That includes the 32-bit older coordinates
  // widened to the newer doubles.
  EXPECT_EQ(newer.properties, older.properties);

  // The tree is what it should be, not merely the same twice.
  const StructValue& item = *test::property_as<prop::Struct>(older.properties, "Item").value;
  const auto* fields = std::get_if<Properties>(&item.value);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(test::property_as<prop::Str>(*fields, "Name").value, "Rifle");
  EXPECT_EQ(*test::property_as<prop::Array>(*fields, "Where").value,
            test::run<vec::Struct>(
                {{test::ref(Vector{1, 2, 3})}, {test::ref(Vector{-0.5, 0.25, 1024})}}));
  const MapValue& items = *test::property_as<prop::Map>(older.properties, "Items").value;
  // Counts the elements of whichever element vector the run holds.
  auto entries = [](const ValueVec& run) {
    return std::visit([](const auto& elements) { return elements.value.size(); }, run.value);
  };
  EXPECT_EQ(entries(items.keys), 2u);
  EXPECT_EQ(*test::property_as<prop::Set>(older.properties, "Ids").value,
            test::run<vec::Int>({5, 6, 7}));
  EXPECT_TRUE(test::property_as<prop::Bool>(older.properties, "Flag").value);
  // Off is stored under index 2, so it is found with that index.
  ASSERT_NE(older.properties.find("Off", 2), nullptr);
  EXPECT_EQ(*older.properties.find("Off", 2), (Property{prop::Bool{false}}));
  EXPECT_EQ(test::property_as<prop::Enum>(older.properties, "Colour").value, "EColor::Red");
  EXPECT_EQ(test::property_as<prop::Byte>(older.properties, "Number").value, 9);
  EXPECT_EQ(test::property_as<prop::ByteLabel>(older.properties, "Mode").value, "EMode::Fast");
  EXPECT_EQ(*test::property_as<prop::Array>(older.properties, "Bytes").value,
            test::run<vec::Byte>({1, 2}));
}

}  // namespace
}  // namespace stockrill
