// Struct values: the fixed layouts with the bytes each takes per engine, the
// two soft object path forms, nested property lists and trailing strings.

#include <gtest/gtest.h>

#include "reader/property.hpp"
#include "reader/struct_value.hpp"
#include "reader/trailing_string.hpp"
#include "reader_test_support.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;

// The engine version decides float widths; the cases below show engine 4 reading 32-bit floats and
// engine 5 reading 64-bit ones.
constexpr Engine kEngine4{4, 27};
constexpr Engine kEngine5{5, 1};

// One decoding case: the versions to set, the struct type, the input, the value expected and how
// many bytes the read must take. The byte count can be fewer than the input holds.
struct StructCase {
  const char* label;
  Engine engine;
  // This is the optional UE5 package version. Empty and 1006 read the older two-string soft path,
  // while 1007 reads the three-field form.
  std::optional<std::uint32_t> ue5;
  StructType type;
  Bytes bytes;
  StructValue expected;
  // The next test also uses this count to cut the input exactly one byte short.
  std::uint64_t consumed;
};

// Builds the expected list for the nested case: one property A holding Int 5.
Properties one_int(const char* name, std::int32_t value) {
  return test::properties({{name, {prop::Int{value}}}});
}

using test::ref;

// Cases whose bytes run past consumed (KeyHandleMap, the empty UniqueNetIdRepl and tag container,
// the nested list) check that the reader stops at the end of its layout.
std::vector<StructCase> struct_cases() {
  using K = StructType::Kind;
  // Property A followed by the end marker. The u32(7) appended in its case must stay unread.
  Bytes nested_list =
      test::older_property(kEngine4, "A", "IntProperty", {}, Bytes{}.i32(5)).raw(test::none());
  // Consumed counts follow the layouts. An engine 5 Box is two corners of three doubles plus a
  // flag byte, 2 * 24 + 1 = 49, and a flag byte of 2 reads as true. A string takes a 4-byte length
  // and its bytes with the terminator, so "/Game/A.A" takes 4 + 10 = 14. RichCurveKey takes 3
  // bytes and six floats, 3 + 24 = 27.
  return {
      {"Vector, engine 4: 32-bit coordinates, widened",
       kEngine4,
       {},
       K::Vector,
       Bytes{}.f32(0.1f).f32(-2.5f).f32(3e38f),
       {ref(Vector{static_cast<double>(0.1f), -2.5, static_cast<double>(3e38f)})},
       12},
      {"Vector, engine 5: 64-bit coordinates",
       kEngine5,
       {},
       K::Vector,
       Bytes{}.f64(0.1).f64(-2.5).f64(1e300),
       {ref(Vector{0.1, -2.5, 1e300})},
       24},
      {"Box, engine 5: two 24-byte corners and the flag",
       kEngine5,
       {},
       K::Box,
       Bytes{}.f64(1).f64(2).f64(3).f64(4).f64(5).f64(6).u8(2),
       {ref(Box{{1, 2, 3}, {4, 5, 6}, true})},
       49},
      {"Box2D, engine 4: two 8-byte corners and the flag",
       kEngine4,
       {},
       K::Box2D,
       Bytes{}.f32(1).f32(2).f32(3).f32(4).u8(0),
       {ref(Box2D{{1, 2}, {3, 4}, false})},
       17},
      {"LinearColor, engine 4",
       kEngine4,
       {},
       K::LinearColor,
       Bytes{}.f32(0.25f).f32(0.5f).f32(0.75f).f32(1),
       {LinearColor{0.25f, 0.5f, 0.75f, 1}},
       16},
      {"LinearColor, engine 5: still 32-bit floats",
       kEngine5,
       {},
       K::LinearColor,
       Bytes{}.f32(0.25f).f32(0.5f).f32(0.75f).f32(1),
       {LinearColor{0.25f, 0.5f, 0.75f, 1}},
       16},
      {"Vector2D, engine 5",
       kEngine5,
       {},
       K::Vector2D,
       Bytes{}.f64(1.5).f64(-1),
       {Vector2D{1.5, -1}},
       16},
      {"Vector4, engine 4",
       kEngine4,
       {},
       K::Vector4,
       Bytes{}.f32(1).f32(2).f32(3).f32(4),
       {ref(Vector4{1, 2, 3, 4})},
       16},
      {"Quat, engine 5",
       kEngine5,
       {},
       K::Quat,
       Bytes{}.f64(1).f64(2).f64(3).f64(4),
       {ref(Quat{1, 2, 3, 4})},
       32},
      {"Rotator, engine 4",
       kEngine4,
       {},
       K::Rotator,
       Bytes{}.f32(10).f32(20).f32(30),
       {ref(Rotator{10, 20, 30})},
       12},
      {"IntVector, engine 5: integers do not widen",
       kEngine5,
       {},
       K::IntVector,
       Bytes{}.i32(-1).i32(2).i32(3),
       {IntVector{-1, 2, 3}},
       12},
      {"IntPoint", kEngine5, {}, K::IntPoint, Bytes{}.i32(7).i32(-8), {IntPoint{7, -8}}, 8},
      {"Guid", kEngine4, {}, K::Guid, Bytes{}.guid(1, 2, 3, 4), {FGuid{1, 2, 3, 4}}, 16},
      {"DateTime",
       kEngine4,
       {},
       K::DateTime,
       Bytes{}.i64(638000000000000000),
       {DateTime{638000000000000000}},
       8},
      {"Timespan", kEngine4, {}, K::Timespan, Bytes{}.i64(-5), {Timespan{-5}}, 8},
      {"Color keeps file order",
       kEngine4,
       {},
       K::Color,
       Bytes{1, 2, 3, 4},
       {Color{{1, 2, 3, 4}}},
       4},
      {"KeyHandleMap takes no bytes",
       kEngine4,
       {},
       K::KeyHandleMap,
       Bytes{}.u32(7),
       {KeyHandleMap{}},
       0},
      {"UniqueNetIdRepl of size 0 takes only the size",
       kEngine4,
       {},
       K::UniqueNetIdRepl,
       Bytes{}.u32(0).str("not read"),
       {ref(UniqueNetIdRepl{})},
       4},
      {"UniqueNetIdRepl with an id",
       kEngine4,
       {},
       K::UniqueNetIdRepl,
       Bytes{}.u32(9).str("Steam").str("123"),
       {ref(UniqueNetIdRepl{UniqueNetIdRepl::NetId{9, "Steam", "123"}})},
       4 + 10 + 8},
      {"GameplayTagContainer with count 0",
       kEngine4,
       {},
       K::GameplayTagContainer,
       Bytes{}.u32(0).str("not read"),
       {GameplayTagContainer{}},
       4},
      {"GameplayTagContainer with two tags",
       kEngine4,
       {},
       K::GameplayTagContainer,
       Bytes{}.u32(2).str("A.B").str("C"),
       {GameplayTagContainer{test::strings({"A.B", "C"})}},
       4 + 8 + 6},
      {"SoftObjectPath without a UE5 package version: two strings",
       kEngine4,
       {},
       K::SoftObjectPath,
       Bytes{}.str("/Game/A.A").str("sub"),
       {ref(SoftObjectPath{SoftObjectPath::Older{"/Game/A.A", "sub"}})},
       14 + 8},
      {"SoftObjectPath at UE5 package version 1006: two strings",
       kEngine5,
       1006,
       K::SoftObjectPath,
       Bytes{}.str("/Game/A.A").str("sub"),
       {ref(SoftObjectPath{SoftObjectPath::Older{"/Game/A.A", "sub"}})},
       14 + 8},
      {"SoftObjectPath at UE5 package version 1007: three fields",
       kEngine5,
       1007,
       K::SoftObjectPath,
       Bytes{}.str("/Game/A").str("A").str("sub"),
       {ref(SoftObjectPath{
           SoftObjectPath::Newer{"/Game/A", "A", {"sub", test::list<std::uint8_t>({0})}}})},
       12 + 6 + 8},
      {"SoftClassPath has the same record",
       kEngine5,
       1007,
       K::SoftClassPath,
       Bytes{}.str("/Game/A").str("A_C").i32(0),
       {ref(SoftClassPath{{SoftObjectPath::Newer{"/Game/A", "A_C", {}}}})},
       12 + 8 + 4},
      {"RichCurveKey",
       kEngine5,
       {},
       K::RichCurveKey,
       Bytes{1, 2, 3}.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6),
       {ref(RichCurveKey{1, 2, 3, 1, 2, 3, 4, 5, 6})},
       27},
      {"SkeletalMeshSamplingLODBuiltData",
       kEngine4,
       {},
       K::SkeletalMeshSamplingLODBuiltData,
       Bytes{}.u32(2).f32(0.5f).f32(1).u32(1).i32(-3).f32(1.5f),
       {ref(SkeletalMeshSamplingLODBuiltData{test::list<float>({0.5f, 1}),
                                             test::list<std::int32_t>({-3}), 1.5f})},
       24},
      {"PerPlatformFloat",
       kEngine4,
       {},
       K::PerPlatformFloat,
       Bytes{}.u32(1).f32(2.5f),
       {PerPlatformFloat{2.5f}},
       8},
      {"a nested property list ends at its None",
       kEngine4,
       {},
       StructType::property_list("Item"),
       Bytes{}.raw(nested_list).u32(7),
       {one_int("A", 5)},
       nested_list.size()},
  };
}

TEST(StructValue, DecodesEachLayoutAndTakesItsBytes) {
  for (const StructCase& c : struct_cases()) {
    SCOPED_TRACE(c.label);
    ReadContext context(std::span(c.bytes.data()));
    // Versions must be set before the read, because widths and the soft path form depend on them.
    test::set_versions(context, c.engine, c.ue5);
    EXPECT_EQ(read_struct_value(context, c.type), c.expected);
    // Checking the position catches a reader that returns the right value but takes too many or
    // too few bytes.
    EXPECT_EQ(context.position(), c.consumed);
  }
}

TEST(StructValue, OneByteShortIsTheEndOfInputError) {
  for (const StructCase& c : struct_cases()) {
    // KeyHandleMap takes no bytes, so it has no shorter prefix to try.
    if (c.consumed == 0) continue;
    SCOPED_TRACE(c.label);
    // Dropping the last byte the layout needs must throw unexpected_end, never return a value or
    // raise another error. In the nested case the cut falls inside the end marker.
    Bytes cut = c.bytes.prefix(c.consumed - 1);
    ReadContext context(std::span(cut.data()));
    test::set_versions(context, c.engine, c.ue5);
    try {
      read_struct_value(context, c.type);
      ADD_FAILURE() << "read past the end";
    } catch (const SaveReadError& error) {
      EXPECT_EQ(error, SaveReadError::unexpected_end());
    }
  }
}

TEST(StructValue, UncookedPerPlatformFloatAndRawAreRefused) {
  // The decoded PerPlatformFloat case starts with 1; a leading 0 here must be refused with an
  // Other error.
  Bytes uncooked = Bytes{}.u32(0).f32(1);
  ReadContext context(std::span(uncooked.data()));
  test::set_versions(context, kEngine4);
  try {
    read_struct_value(context, StructType::Kind::PerPlatformFloat);
    ADD_FAILURE() << "an uncooked PerPlatformFloat was read";
  } catch (const SaveReadError& error) {
    EXPECT_EQ(error.kind(), SaveReadError::Kind::Other);
  }
  // A raw struct type is not a layout read_struct_value decodes. Passing one throws logic_error,
  // not a SaveReadError.
  EXPECT_THROW(read_struct_value(context, StructType::raw("/Script/Engine.Unknown")),
               std::logic_error);
}

TEST(StructValue, StructPropertiesAndSoftObjectPropertiesInASave) {
  auto properties = [](const Bytes& soft_path) {
    Bytes p;
    p.raw(test::older_property(kEngine4, "Where", "StructProperty",
                               Bytes{}.str("Vector").guid(0, 0, 0, 0),
                               Bytes{}.f32(1).f32(2).f32(3)));
    p.raw(test::older_property(kEngine4, "Colour", "StructProperty",
                               Bytes{}.str("Color").guid(0, 0, 0, 0), Bytes{9, 8, 7, 6}));
    p.raw(test::older_property(kEngine4, "Path", "SoftObjectProperty", {}, soft_path));
    // This closes the root list and appends four zero bytes after it.
    return p.raw(test::none()).u32(0);
  };

  // The header's UE5 package version (1009 in the builder) decides the form.
  Save newer = test::read_valid(
      test::header(kEngine4, 3).raw(properties(Bytes{}.str("/Game/A").str("A").i32(0))));
  EXPECT_EQ(*test::property_as<prop::Struct>(newer.properties, "Where").value,
            (StructValue{ref(Vector{1, 2, 3})}));
  EXPECT_EQ(*test::property_as<prop::Struct>(newer.properties, "Colour").value,
            (StructValue{Color{{9, 8, 7, 6}}}));
  EXPECT_EQ(*test::property_as<prop::SoftObject>(newer.properties, "Path").value,
            (SoftObjectPath{SoftObjectPath::Newer{"/Game/A", "A", {}}}));

  Save older =
      test::read_valid(test::header(kEngine4, 2).raw(properties(Bytes{}.str("/Game/A.A").str(""))));
  EXPECT_EQ(*test::property_as<prop::SoftObject>(older.properties, "Path").value,
            (SoftObjectPath{SoftObjectPath::Older{"/Game/A.A", ""}}));
}

// Builds an expected trailing byte list; it starts with the terminator whenever one was found.
List<std::uint8_t> trailing(std::initializer_list<std::uint8_t> bytes) {
  return test::list(bytes);
}

struct TrailingCase {
  const char* label;
  Bytes bytes;
  TrailingString expected;
  std::uint64_t consumed;
};

// Example: length 5 covers a, b, the terminator, c and d. The string is "ab", the trailing bytes
// are 00 63 64, and 4 + 5 = 9 bytes are consumed. A length of -3 means three UTF-16 units, 6
// bytes, so 10 are consumed, and the terminator unit and the b unit are kept as 00 00 62 00. With
// no terminator, every byte belongs to the string.
TEST(TrailingString, KeepsWhatFollowsTheTerminator) {
  const TrailingCase cases[] = {
      {"length 0", Bytes{}.i32(0), {}, 4},
      {"only a terminator", Bytes{}.i32(1).u8(0), {"", trailing({0})}, 5},
      {"bytes after the terminator",
       Bytes{}.i32(5).raw("ab").u8(0).raw("cd"),
       {"ab", trailing({0x00, 0x63, 0x64})},
       9},
      {"no terminator", Bytes{}.i32(3).raw("xyz"), {"xyz", {}}, 7},
      {"invalid UTF-8 after the terminator is kept, not checked",
       Bytes{}.i32(4).raw("a").u8(0).u8(0xFF).u8(0xFE),
       {"a", trailing({0x00, 0xFF, 0xFE})},
       8},
      {"UTF-16 with a unit after the terminator",
       Bytes{}.i32(-3).u16(0x61).u16(0).u16(0x62),
       {"a", trailing({0x00, 0x00, 0x62, 0x00})},
       10},
      {"UTF-16 without a terminator",
       Bytes{}.i32(-2).u16(0xE9).u16(0x41),
       {"\xC3\xA9"
        "A",
        {}},
       8},
  };
  for (const TrailingCase& c : cases) {
    SCOPED_TRACE(c.label);
    ReadContext context(std::span(c.bytes.data()));
    EXPECT_EQ(read_trailing_string(context), c.expected);
    EXPECT_EQ(context.position(), c.consumed);
  }
}

TEST(TrailingString, InvalidTextIsAnOrderlyError) {
  // These are invalid UTF-8 before the terminator, a lone high surrogate before a UTF-16
  // terminator, and a lone low surrogate with no terminator. Each must fail as an Other error, not
  // as an end of input.
  for (const Bytes& bytes : {Bytes{}.i32(3).raw("a").u8(0xFF).u8(0),
                             Bytes{}.i32(-2).u16(0xD800).u16(0), Bytes{}.i32(-1).u16(0xDC00)}) {
    ReadContext context(std::span(bytes.data()));
    try {
      read_trailing_string(context);
      ADD_FAILURE() << "invalid text was accepted";
    } catch (const SaveReadError& error) {
      EXPECT_EQ(error.kind(), SaveReadError::Kind::Other);
    }
  }
}

}  // namespace
}  // namespace stockrill
