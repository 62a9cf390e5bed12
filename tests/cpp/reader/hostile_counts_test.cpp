// Counts read from the file drive loops, never allocations: a count far beyond
// the input fails at the end of the input with nothing large allocated.

#include <gtest/gtest.h>

#include <cstdio>

#include "reader_test_support.hpp"
#include "support/allocation_probe.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;
using test::newer_property;
using test::older_property;
using test::TypeNode;

constexpr Engine kEngine{4, 27};
constexpr Engine kNewer{5, 4};
constexpr std::uint32_t kHuge = 4000000000u;
constexpr std::int64_t kHugeSize = 0xFFFFFFF0;

struct HostileCase {
  const char* label;
  Bytes bytes;
};

Bytes older(std::string_view type, const Bytes& fields, const Bytes& value,
            Engine engine = kEngine) {
  return test::header(engine).raw(older_property(engine, "X", type, fields, value, 0, kHugeSize));
}

Bytes newer(const TypeNode& type, const Bytes& value) {
  return test::header(kNewer).raw(newer_property("X", type, value, 0, {}, kHugeSize));
}

TypeNode key_handle_map() {
  return {"StructProperty", {{"KeyHandleMap", {{"/Script/Engine"}}}}};
}

std::vector<HostileCase> hostile_cases() {
  Bytes none_text = Bytes{}.u32(0).u8(0xFF).u32(0);
  Bytes item = older_property({4, 11}, "Q", "IntProperty", {}, Bytes{}.i32(1)).raw(test::none());
  return {
      {"array of Vector structs",
       older("ArrayProperty", Bytes{}.str("StructProperty"),
             Bytes{}.u32(kHuge).raw(test::inner_struct_tag("Vector")).f32(1))},
      {"array of property lists below 4.12", older("ArrayProperty", Bytes{}.str("StructProperty"),
                                                   Bytes{}.u32(kHuge).raw(item), {4, 11})},
      {"set of GUIDs", older("SetProperty", Bytes{}.str("StructProperty"),
                             Bytes{}.u32(0).u32(kHuge).guid(1, 2, 3, 4))},
      {"removed map keys", older("MapProperty", Bytes{}.str("StrProperty").str("IntProperty"),
                                 Bytes{}.u32(kHuge).str("a"))},
      {"map entries", older("MapProperty", Bytes{}.str("StrProperty").str("IntProperty"),
                            Bytes{}.u32(0).u32(kHuge).str("a").i32(1))},
      {"array of strings",
       older("ArrayProperty", Bytes{}.str("StrProperty"), Bytes{}.u32(kHuge).str("a"))},
      {"array of plain bytes", test::header(kEngine).raw(older_property(
                                   kEngine, "X", "ArrayProperty", Bytes{}.str("ByteProperty"),
                                   Bytes{}.u32(kHuge).u8(1), 0, kHuge + 4ll))},
      {"array of texts",
       older("ArrayProperty", Bytes{}.str("TextProperty"), Bytes{}.u32(kHuge).raw(none_text))},
      {"text arguments",
       older("TextProperty", {},
             Bytes{}.u32(0).u8(3).raw(none_text).u32(kHuge).str("a").u8(0).i32(1))},
      {"sampling weights",
       older("StructProperty", Bytes{}.str("SkeletalMeshSamplingLODBuiltData").guid(0, 0, 0, 0),
             Bytes{}.u32(kHuge).f32(1))},
      {"sampling aliases",
       older("StructProperty", Bytes{}.str("SkeletalMeshSamplingLODBuiltData").guid(0, 0, 0, 0),
             Bytes{}.u32(0).u32(kHuge).i32(1))},
      {"delegates", older("MulticastDelegateProperty", {}, Bytes{}.u32(kHuge).str("o").str("f"))},
      {"field path", older("FieldPathProperty", {}, Bytes{}.u32(kHuge).str("a"))},
      {"tag parameters",
       test::header(kNewer).str("X").str("ArrayProperty").u32(kHuge).str("IntProperty").u32(0)},
      {"KeyHandleMap array elements",
       older("ArrayProperty", Bytes{}.str("StructProperty"),
             Bytes{}.u32(0xFFFFFFFF).raw(test::inner_struct_tag("KeyHandleMap")))},
      {"KeyHandleMap set elements",
       newer({"SetProperty", {key_handle_map()}}, Bytes{}.u32(0).u32(0xFFFFFFFF))},
      {"removed KeyHandleMap map keys",
       newer({"MapProperty", {key_handle_map(), key_handle_map()}}, Bytes{}.u32(0xFFFFFFFF))},
      {"KeyHandleMap map entries", newer({"MapProperty", {key_handle_map(), key_handle_map()}},
                                         Bytes{}.u32(0).u32(0xFFFFFFFF))},
  };
}

// Reads `bytes` through the stream cursor, from a temporary file.
std::string streamed_failure_text(const Bytes& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data().data(), 1, bytes.size(), file);
  std::rewind(file);
  FileSource source(file);
  auto result = read_save(source);
  std::fclose(file);
  return result ? "(read succeeded)" : result.error().to_string();
}

TEST(HostileCounts, FailAtTheEndOfTheInputWithoutLargeAllocations) {
  for (const HostileCase& c : hostile_cases()) {
    SCOPED_TRACE(c.label);
    std::string expected =
        "at offset " + std::to_string(c.bytes.size()) + ": io error: failed to fill whole buffer";
    {
      test::AllocationProbe probe;
      EXPECT_EQ(test::failure_text(c.bytes), expected);
      EXPECT_LT(probe.largest(), 1u << 16);
    }
    {
      // The stream cursor's record grows by blocks of 64 KiB, doubling.
      test::AllocationProbe probe;
      EXPECT_EQ(streamed_failure_text(c.bytes), expected);
      EXPECT_LT(probe.largest(), 1u << 20);
    }
  }
}

// Elements that take no bytes could otherwise be claimed again and again: each
// of these arrays of KeyHandleMap structs counts as many elements as the rest of
// the file has bytes, and the next property starts right after its few bytes of
// value and claims the same tail again.
TEST(HostileCounts, ZeroLengthElementsAreHeldToTheInputAcrossProperties) {
  constexpr std::size_t kProperties = 300;
  const Bytes value_start = Bytes{}.u32(0).raw(test::inner_struct_tag("KeyHandleMap"));
  const std::size_t value_size = value_start.size();
  const std::size_t stride =
      older_property(kEngine, "K000", "ArrayProperty", Bytes{}.str("StructProperty"), value_start)
          .size();
  const std::size_t tail = test::none().size() + 4;
  Bytes properties;
  for (std::size_t i = 0; i < kProperties; ++i) {
    const std::size_t claimed = value_size + (kProperties - 1 - i) * stride + tail;
    char name[8];
    std::snprintf(name, sizeof name, "K%03zu", i);
    properties.raw(older_property(kEngine, name, "ArrayProperty", Bytes{}.str("StructProperty"),
                                  Bytes{}
                                      .u32(static_cast<std::uint32_t>(claimed))
                                      .raw(test::inner_struct_tag("KeyHandleMap")),
                                  0, static_cast<std::int64_t>(claimed)));
  }
  const Bytes bytes = test::save(kEngine, properties);

  // Each claim alone is within its value's size; together they would make a tree of
  // kProperties times the file, and as much work. The first claim alone spends the
  // read's budget, so its value is kept raw: its stated size, the rest of the file.
  test::AllocationProbe probe;
  EXPECT_EQ(test::failure_text(bytes), "at offset " + std::to_string(bytes.size()) +
                                           ": io error: failed to fill whole buffer");
  EXPECT_LT(probe.total(), 64 * bytes.size());
}

}  // namespace
}  // namespace stockrill
