// Arrays, sets and maps in the older tag form, and the recovery that keeps a
// container which fails anywhere inside as raw bytes.

#include <gtest/gtest.h>

#include "reader/containers.hpp"
#include "reader/property.hpp"
#include "reader_test_support.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;
using test::older_property;

// Engine 4.27, above 4.12, so struct arrays written with it carry an inner struct tag. The test
// below 4.12 shows the form without one.
constexpr Engine kEngine{4, 27};

// Builds an older-form ArrayProperty whose tag fields are just the element type name. `size` and
// `engine` are passed through unchanged to older_property.
Bytes array_property(std::string_view name, std::string_view element_type, const Bytes& value,
                     std::int64_t size = -1, Engine engine = kEngine) {
  return older_property(engine, name, "ArrayProperty", Bytes{}.str(element_type), value, 0, size);
}

// The sentinel placed behind each property under test. Its value 99 can only be read if the reader
// resumed exactly at its first byte.
Bytes after() {
  return older_property(kEngine, "After", "IntProperty", {}, Bytes{}.i32(99));
}

// The decoded form of a struct element that is a property list holding one IntProperty.
Properties one_int(const char* name, std::int32_t value) {
  return test::properties({{name, {prop::Int{value}}}});
}

// The encoded counterpart of one_int: one IntProperty followed by the end marker, so each list
// element ends itself. The engine is a parameter because pre-4.12 arrays are written with the
// older engine.
Bytes one_int_list(const char* name, std::int32_t value, Engine engine = kEngine) {
  return older_property(engine, name, "IntProperty", {}, Bytes{}.i32(value)).raw(test::none());
}

// Reads `property` followed by the After property and returns the first one,
// checking that reading resumed exactly behind it.
Property read_followed(const Bytes& property, Engine engine = kEngine) {
  const Save& save =
      test::keep(test::read_valid(test::save(engine, Bytes{}.raw(property).raw(after()))));
  // Exactly two properties means the tested one neither swallowed After nor split into more
  // properties.
  EXPECT_EQ(save.properties.size(), 2u);
  EXPECT_EQ(test::property_as<prop::Int>(save.properties, "After").value, 99);
  // Returning an empty Property when nothing was read keeps a failed expectation above from
  // turning into an out-of-range index.
  return save.properties.empty() ? Property{} : save.properties[0].value;
}

using test::array_of;
using test::map_of;
using test::run;
using test::set_of;

// The bytes of a property kept raw; none for a decoded one.
List<std::uint8_t> raw_bytes(const Property& property) {
  // get_if yields null for every alternative other than Raw. A decoded property therefore gives an
  // empty list, which never equals the non-empty raw bytes the tests compare against.
  const auto* raw = std::get_if<prop::Raw>(&property.value);
  return raw == nullptr ? List<std::uint8_t>() : raw->value->bytes;
}

// One element type, its encoded bytes and the decoded vector. Array cases prefix the bytes with a
// u32 count; map cases hold a single element without one.
struct VecCase {
  const char* element_type;
  Bytes value;
  ValueVec expected;
  std::int64_t size = -1;
};

TEST(ArrayProperty, ReadsEachVectorForm) {
  // The text bytes used in both tables (u32 0, byte 0xFF, u32 0) decode to this value: flags 0
  // with no history.
  Text text{0, {history::None{}}};
  // A BoolProperty byte of 2 reads as true, like 1. The 19-byte ByteProperty case is 4 count bytes
  // plus three 5-byte strings (i32 length 1 and one character).
  const VecCase cases[] = {
      {"IntProperty", Bytes{}.u32(0), {vec::Int{}}},
      {"IntProperty", Bytes{}.u32(2).i32(-1).i32(2), run<vec::Int>({-1, 2})},
      {"Int16Property", Bytes{}.u32(1).u16(0xFFFF), run<vec::Int16>({-1})},
      {"Int64Property", Bytes{}.u32(1).i64(-3), run<vec::Int64>({-3})},
      {"UInt16Property", Bytes{}.u32(1).u16(65535), run<vec::UInt16>({65535})},
      {"UInt32Property", Bytes{}.u32(1).u32(4000000000u), run<vec::UInt32>({4000000000u})},
      {"FloatProperty", Bytes{}.u32(1).f32(0.5f), run<vec::Float>({0.5f})},
      {"DoubleProperty", Bytes{}.u32(1).f64(0.25), run<vec::Double>({0.25})},
      {"BoolProperty", Bytes{}.u32(3).u8(0).u8(1).u8(2), run<vec::Bool>({{false}, {true}, {true}})},
      {"ByteProperty", Bytes{}.u32(3).u8(1).u8(2).u8(3), run<vec::Byte>({1, 2, 3})},
      // Count 3 in 19 bytes: not three plain bytes, so three strings.
      {"ByteProperty", Bytes{}.u32(3).i32(1).raw("A").i32(1).raw("B").i32(1).raw("C"),
       run<vec::ByteLabel>({"A", "B", "C"})},
      {"EnumProperty", Bytes{}.u32(1).str("E::A"), run<vec::Enum>({"E::A"})},
      {"StrProperty", Bytes{}.u32(2).str("a").str(""), run<vec::Str>({"a", ""})},
      {"NameProperty", Bytes{}.u32(1).str("n"), run<vec::Name>({"n"})},
      {"ObjectProperty", Bytes{}.u32(1).str("/Game/O"), run<vec::Object>({"/Game/O"})},
      {"SoftObjectProperty", Bytes{}.u32(1).str("/Game/A.A").str(""),
       run<vec::SoftObject>({SoftObjectPath{SoftObjectPath::Older{"/Game/A.A", ""}}})},
      {"TextProperty", Bytes{}.u32(1).u32(0).u8(0xFF).u32(0), run<vec::Text>({text})},
  };
  for (const VecCase& c : cases) {
    // The byte count in the trace tells the two ByteProperty cases apart.
    SCOPED_TRACE(std::string(c.element_type) + ", " + std::to_string(c.value.size()) + " bytes");
    EXPECT_EQ(read_followed(array_property("A", c.element_type, c.value, c.size)),
              array_of(c.expected));
  }
}

TEST(ArrayProperty, ByteLengthDecidesBetweenBytesAndLabels) {
  // The element bytes are the tag's size less the count: 7 - 4 = 3 equals the
  // count; 6 - 4 = 2 does not, so the same bytes are read as a label.
  Bytes value = Bytes{}.u32(1).u8(0x41);
  // Calls read_array directly with a hand-built tag, bypassing the save reader. Errors therefore
  // propagate instead of the property being kept raw.
  auto read_with_size = [&](std::uint32_t size) {
    ReadContext context(std::span(value.data()));
    test::set_versions(context, kEngine);
    PropertyTagFull tag{"A", std::nullopt, size, 0, {tag::Array{PropertyTagDataFull{tag::Byte{}}}}};
    return read_array(context, tag);
  };
  // Size 5 leaves 5 - 4 = 1 element byte for count 1, so 0x41 is read as one plain Byte.
  EXPECT_EQ(read_with_size(5), run<vec::Byte>({0x41}));
  // With size 6 the element bytes no longer match the count, so a label is expected. Its 4-byte
  // length prefix cannot fit in the single byte left, and the input runs out.
  try {
    read_with_size(6);
    ADD_FAILURE() << "one byte was read as a string";
  } catch (const SaveReadError& error) {
    EXPECT_EQ(error, SaveReadError::unexpected_end());
  }
}

TEST(ArrayProperty, TypesWithoutAVectorFormAreUnknownVecTypes) {
  // Each of these types must be refused by read_value_vec before it consumes a single byte, as the
  // position check after the loop requires.
  const char* types[] = {"Int8Property",
                         "UInt8Property",
                         "UInt64Property",
                         "FieldPathProperty",
                         "DelegateProperty",
                         "MulticastDelegateProperty",
                         "MulticastInlineDelegateProperty",
                         "MulticastSparseDelegateProperty",
                         "ArrayProperty",
                         "SetProperty",
                         "MapProperty",
                         "StructProperty"};
  Bytes bytes = Bytes{}.u64(0);
  for (const char* name : types) {
    SCOPED_TRACE(name);
    ReadContext context(std::span(bytes.data()));
    test::set_versions(context, kEngine);
    try {
      read_value_vec(context, *property_type_from_name(name), 8, 1);
      ADD_FAILURE() << "read as a vector";
    } catch (const SaveReadError& error) {
      EXPECT_EQ(error.to_string(), std::string("unknown vec type: ") + name);
    }
    EXPECT_EQ(context.position(), 0u);
  }
  // Through the whole save reader the same refusal is recovered from. The array is kept raw,
  // holding the entire value, count included.
  Bytes value = Bytes{}.u32(1).u64(5);
  EXPECT_EQ(raw_bytes(read_followed(array_property("A", "UInt64Property", value))),
            test::list(value.data()));
}

TEST(ArrayProperty, StructElementsTakeTheirTypeFromTheInnerTag) {
  // Count 2, one inner struct tag naming Vector, then two Vectors of three floats each. The inner
  // tag is shared by all elements, not repeated per element.
  Bytes vectors = Bytes{}
                      .u32(2)
                      .raw(test::inner_struct_tag("Vector"))
                      .f32(1)
                      .f32(2)
                      .f32(3)
                      .f32(4)
                      .f32(5)
                      .f32(6);
  EXPECT_EQ(
      read_followed(array_property("A", "StructProperty", vectors)),
      array_of(run<vec::Struct>({{test::ref(Vector{1, 2, 3})}, {test::ref(Vector{4, 5, 6})}})));

  // Property-list elements carry no fixed size; each one ends at its own end marker.
  Bytes lists = Bytes{}
                    .u32(2)
                    .raw(test::inner_struct_tag("Item"))
                    .raw(one_int_list("Q", 1))
                    .raw(one_int_list("Q", 2));
  EXPECT_EQ(read_followed(array_property("A", "StructProperty", lists)),
            array_of(run<vec::Struct>({{one_int("Q", 1)}, {one_int("Q", 2)}})));

  // An empty array still carries its inner tag.
  Bytes empty = Bytes{}.u32(0).raw(test::inner_struct_tag("Vector"));
  EXPECT_EQ(read_followed(array_property("A", "StructProperty", empty)),
            array_of(run<vec::Struct>({})));
}

// Before 4.12 there is no inner tag: elements are property lists read straight after the count.
// This save holds only the array, so one property is expected.
TEST(ArrayProperty, BelowEngine412StructElementsAreListsWithoutAnInnerTag) {
  constexpr Engine old{4, 11};
  Bytes lists = Bytes{}.u32(2).raw(one_int_list("Q", 1, old)).raw(one_int_list("Q", 2, old));
  Save save =
      test::read_valid(test::save(old, array_property("A", "StructProperty", lists, -1, old)));
  ASSERT_EQ(save.properties.size(), 1u);
  EXPECT_EQ(save.properties[0].value,
            array_of(run<vec::Struct>({{one_int("Q", 1)}, {one_int("Q", 2)}})));
}

// The inner tag must be a StructProperty tag. Any other type, even one with a property GUID and
// index, fails with the whole parsed tag in the message.
TEST(ArrayProperty, InnerTagThatIsNotAStructTag) {
  struct Case {
    const char* label;
    Bytes inner;
    std::string message;
  };
  const Case cases[] = {
      {"an IntProperty tag", Bytes{}.str("Inner").str("IntProperty").u32(4).u32(0).u8(0),
       "expected StructProperty tag, found PropertyTagFull { name: \"Inner\", id: None, size: 4, "
       "index: 0, data: Other(IntProperty) }"},
      {"a tag with a property GUID and index",
       Bytes{}.str("Inner").str("ByteProperty").u32(1).u32(2).str("EMode").u8(1).guid(1, 2, 3, 4),
       "expected StructProperty tag, found PropertyTagFull { name: \"Inner\", id: Some(FGuid { "
       "a: 1, b: 2, c: 3, d: 4 }), size: 1, index: 2, data: Byte(Some(\"EMode\")) }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Count 1, the inner tag, then one stray byte 7.
    Bytes value = Bytes{}.u32(1).raw(c.inner).u8(7);
    ReadContext context(std::span(value.data()));
    test::set_versions(context, kEngine);
    // The outer tag's size covers the whole value.
    PropertyTagFull tag{
        "A",
        std::nullopt,
        static_cast<std::uint32_t>(value.size()),
        0,
        {tag::Array{PropertyTagDataFull{tag::Struct{StructType::property_list(), {}}}}}};
    try {
      read_array(context, tag);
      ADD_FAILURE() << "read without a struct tag";
    } catch (const SaveReadError& error) {
      EXPECT_EQ(error.to_string(), c.message);
    }
    // In a full save, the same failure turns the array into a raw property holding exactly its
    // value bytes.
    EXPECT_EQ(raw_bytes(read_followed(array_property("A", "StructProperty", value))),
              test::list(value.data()));
  }
}

// Sets start with a removal count that is read and ignored. No removed elements are read: 5 is
// followed directly by the element count 2 and the two names.
TEST(SetProperty, RemoveCountIsDiscardedAndElementsFollow) {
  EXPECT_EQ(read_followed(older_property(kEngine, "S", "SetProperty", Bytes{}.str("NameProperty"),
                                         Bytes{}.u32(5).u32(2).str("a").str("b"))),
            set_of(run<vec::Name>({"a", "b"})));
  // The element bytes are the size less both counts.
  EXPECT_EQ(read_followed(older_property(kEngine, "S", "SetProperty", Bytes{}.str("ByteProperty"),
                                         Bytes{}.u32(0).u32(2).u8(1).u8(2))),
            set_of(run<vec::Byte>({1, 2})));
  // The older form names no struct type for set elements: they are GUIDs.
  EXPECT_EQ(read_followed(older_property(kEngine, "S", "SetProperty", Bytes{}.str("StructProperty"),
                                         Bytes{}.u32(0).u32(1).guid(1, 2, 3, 4))),
            set_of(run<vec::Struct>({{FGuid{1, 2, 3, 4}}})));
}

// Maps start with a count of removed keys. Each removed key is read in the key type and dropped:
// "x" and "y" are consumed before the single real entry.
TEST(MapProperty, RemovedKeysAreReadAndDiscarded) {
  Bytes types = Bytes{}.str("NameProperty").str("IntProperty");
  EXPECT_EQ(read_followed(older_property(kEngine, "M", "MapProperty", types,
                                         Bytes{}.u32(0).u32(2).str("a").i32(1).str("b").i32(2))),
            map_of(run<vec::Name>({"a", "b"}), run<vec::Int>({1, 2})));
  EXPECT_EQ(read_followed(older_property(kEngine, "M", "MapProperty", types,
                                         Bytes{}.u32(2).str("x").str("y").u32(1).str("a").i32(1))),
            map_of(run<vec::Name>({"a"}), run<vec::Int>({1})));
  // Equal keys stay two entries.
  EXPECT_EQ(read_followed(older_property(kEngine, "M", "MapProperty", types,
                                         Bytes{}.u32(0).u32(2).str("a").i32(1).str("a").i32(2))),
            map_of(run<vec::Name>({"a", "a"}), run<vec::Int>({1, 2})));
}

// With no struct type named in the older form, a struct key is read as a GUID and a struct value
// as a property list.
TEST(MapProperty, StructKeysAreGuidsAndStructValuesAreLists) {
  Bytes value = Bytes{}.u32(0).u32(1).guid(1, 2, 3, 4).raw(one_int_list("Q", 7));
  EXPECT_EQ(
      read_followed(older_property(kEngine, "M", "MapProperty",
                                   Bytes{}.str("StructProperty").str("StructProperty"), value)),
      map_of(run<vec::Struct>({{FGuid{1, 2, 3, 4}}}), run<vec::Struct>({{one_int("Q", 7)}})));
}

// Each kind of element as a map value, one entry under the key 1: the single
// forms include the types that have no vector form.
TEST(MapProperty, ReadsEachSingleForm) {
  // The single forms include types such as Int8, UInt8 and UInt64 that have no vector form as
  // array elements.
  Text text{0, {history::None{}}};
  const VecCase cases[] = {
      {"Int8Property", Bytes{}.u8(0xFF), run<vec::Int8>({-1})},
      {"Int16Property", Bytes{}.u16(0xFFFE), run<vec::Int16>({-2})},
      {"IntProperty", Bytes{}.i32(-3), run<vec::Int>({-3})},
      {"Int64Property", Bytes{}.i64(-4), run<vec::Int64>({-4})},
      {"UInt8Property", Bytes{}.u8(200), run<vec::UInt8>({200})},
      {"UInt16Property", Bytes{}.u16(65535), run<vec::UInt16>({65535})},
      {"UInt32Property", Bytes{}.u32(4000000000u), run<vec::UInt32>({4000000000u})},
      {"UInt64Property", Bytes{}.u64(1ull << 40), run<vec::UInt64>({1ull << 40})},
      {"FloatProperty", Bytes{}.f32(0.5f), run<vec::Float>({0.5f})},
      {"DoubleProperty", Bytes{}.f64(0.25), run<vec::Double>({0.25})},
      {"BoolProperty", Bytes{}.u8(2), run<vec::Bool>({{true}})},
      {"ByteProperty", Bytes{}.u8(7), run<vec::Byte>({7})},
      {"EnumProperty", Bytes{}.str("E::A"), run<vec::Enum>({"E::A"})},
      {"StrProperty", Bytes{}.str("s"), run<vec::Str>({"s"})},
      {"NameProperty", Bytes{}.str("n"), run<vec::Name>({"n"})},
      {"ObjectProperty", Bytes{}.str("/Game/O"), run<vec::Object>({"/Game/O"})},
      {"SoftObjectProperty", Bytes{}.str("/Game/A.A").str(""),
       run<vec::SoftObject>({SoftObjectPath{SoftObjectPath::Older{"/Game/A.A", ""}}})},
      {"TextProperty", Bytes{}.u32(0).u8(0xFF).u32(0), run<vec::Text>({text})},
  };
  for (const VecCase& c : cases) {
    SCOPED_TRACE(c.element_type);
    // Removal count 0, entry count 1, key 1 as an i32, then the value bytes of the case.
    Bytes value = Bytes{}.u32(0).u32(1).i32(1).raw(c.value);
    EXPECT_EQ(read_followed(older_property(kEngine, "M", "MapProperty",
                                           Bytes{}.str("IntProperty").str(c.element_type), value)),
              map_of(run<vec::Int>({1}), c.expected));
  }
}

// KeyHandleMap elements take no bytes, so count 3 followed only by the inner tag gives three empty
// structs.
TEST(ZeroLengthElements, KeyHandleMapsAreCountedWithinTheValueSize) {
  Bytes three = Bytes{}.u32(3).raw(test::inner_struct_tag("KeyHandleMap"));
  EXPECT_EQ(read_followed(array_property("A", "StructProperty", three)),
            array_of(run<vec::Struct>(std::vector<StructValue>(3, StructValue{KeyHandleMap{}}))));
  // More elements than the value has bytes: refused, the property is kept raw.
  Bytes too_many = Bytes{}.u32(1000).raw(test::inner_struct_tag("KeyHandleMap"));
  // Zero-length elements are still held to the value's size, so a count of 1000 fails and the
  // whole value is kept raw.
  EXPECT_EQ(raw_bytes(read_followed(array_property("A", "StructProperty", too_many))),
            test::list(too_many.data()));
}

// A property type, its tag fields and a value that fails somewhere inside its decoding.
struct RecoveryCase {
  const char* label;
  const char* type;
  Bytes fields;
  Bytes value;
};

// Each failing property X sits between Before and After. Only X becomes raw, its bytes are exactly
// its value, and both neighbours still decode.
TEST(Recovery, AFailureAnywhereInsideAValueMakesExactlyThatPropertyRaw) {
  Bytes good_text = Bytes{}.u32(0).u8(0xFF).u32(0);
  // In the UTF-16 case, length -2 gives two code units: a lone high surrogate and a terminator. In
  // the last case, length 100 reaches past the value's 8 bytes, and the value's size stops it
  // before it reads into After.
  const RecoveryCase cases[] = {
      {"the second text of an array has history 0xc", "ArrayProperty", Bytes{}.str("TextProperty"),
       Bytes{}.u32(2).raw(good_text).u32(0).u8(12)},
      {"the second value of a map is not valid UTF-16", "MapProperty",
       Bytes{}.str("IntProperty").str("StrProperty"),
       Bytes{}.u32(0).u32(2).i32(1).str("ok").i32(2).i32(-2).u16(0xD800).u16(0)},
      {"a map key type without a single-value form", "MapProperty",
       Bytes{}.str("DelegateProperty").str("IntProperty"),
       Bytes{}.u32(0).u32(1).str("o").str("f").i32(1)},
      {"a set of UInt64Property", "SetProperty", Bytes{}.str("UInt64Property"),
       Bytes{}.u32(0).u32(1).u64(1)},
      {"an array of structs whose inner tag is the end marker", "ArrayProperty",
       Bytes{}.str("StructProperty"), Bytes{}.u32(1).raw(test::none()).u32(0)},
      {"an array of structs whose inner tag has an unknown type", "ArrayProperty",
       Bytes{}.str("StructProperty"), Bytes{}.u32(1).str("I").str("NoProperty").u32(0).u32(0)},
      {"an uncooked PerPlatformFloat", "StructProperty",
       Bytes{}.str("PerPlatformFloat").guid(0, 0, 0, 0), Bytes{}.u32(0).f32(1)},
      {"a text argument of type 16",
       "TextProperty",
       {},
       Bytes{}.u32(0).u8(3).raw(good_text).u32(1).str("n").u8(16).u32(0)},
      {"an element runs past the value into the next property", "ArrayProperty",
       Bytes{}.str("StrProperty"), Bytes{}.u32(1).i32(100)},
  };
  for (const RecoveryCase& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes p = older_property(kEngine, "Before", "IntProperty", {}, Bytes{}.i32(1));
    p.raw(older_property(kEngine, "X", c.type, c.fields, c.value));
    p.raw(after());
    Save save = test::read_valid(test::save(kEngine, p));
    ASSERT_EQ(save.properties.size(), 3u);
    EXPECT_EQ(test::property_as<prop::Int>(save.properties, "Before").value, 1);
    EXPECT_EQ(test::property_as<prop::Raw>(save.properties, "X").value->bytes,
              test::list(c.value.data()));
    EXPECT_EQ(test::property_as<prop::Int>(save.properties, "After").value, 99);
  }
}

}  // namespace
}  // namespace stockrill
