// Property lists in the older tag form: tags, scalar values and the raw recovery.

#include <gtest/gtest.h>

#include "reader/property.hpp"
#include "reader_test_support.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;
using test::older_property;

constexpr Engine kEngine{4, 27};

// Takes the found pointer itself, so indexed keys and positional entries can be checked, which
// property_as cannot do. A null pointer is recorded as a failure and then throws, as does a value
// of another kind, so the test stops instead of dereferencing.
template <class Alternative>
const Alternative& as(const Property* property) {
  EXPECT_NE(property, nullptr);
  const auto* value = property ? std::get_if<Alternative>(&property->value) : nullptr;
  if (value == nullptr) throw std::runtime_error("property has another kind");
  return *value;
}

// Where a raw value's bytes start in the save's input.
std::uint64_t value_offset(const Save& save, const RawValue& raw) {
  // raw.bytes and save.bytes view the same input buffer, so the difference between their pointers
  // is an offset into the file.
  return static_cast<std::uint64_t>(raw.bytes.data() - save.bytes.data());
}

TEST(PropertyList, EmptyListIsJustTheEndMarker) {
  Bytes bytes = test::header(kEngine);
  std::size_t start = bytes.size();
  bytes.raw(test::none());
  auto save = test::read_valid(bytes);
  EXPECT_TRUE(save.properties.empty());
  // The end marker alone takes 9 bytes, and an empty list writes nothing else.
  EXPECT_EQ(bytes.size() - start, 9u);
}

TEST(PropertyList, ScalarValues) {
  Bytes p;
  // These types carry no tag details. 0xFF read as Int8 gives -1, and 0x8000 read as Int16 gives
  // -32768, by two's complement.
  p.raw(older_property(kEngine, "I8", "Int8Property", {}, Bytes{}.u8(0xFF)));
  p.raw(older_property(kEngine, "I16", "Int16Property", {}, Bytes{}.u16(0x8000)));
  p.raw(older_property(kEngine, "I", "IntProperty", {}, Bytes{}.i32(-7)));
  p.raw(older_property(kEngine, "I64", "Int64Property", {}, Bytes{}.i64(-1)));
  p.raw(older_property(kEngine, "U8", "UInt8Property", {}, Bytes{}.u8(200)));
  p.raw(older_property(kEngine, "U16", "UInt16Property", {}, Bytes{}.u16(65535)));
  p.raw(older_property(kEngine, "U32", "UInt32Property", {}, Bytes{}.u32(4000000000u)));
  p.raw(older_property(kEngine, "U64", "UInt64Property", {}, Bytes{}.u64(~0ull)));
  p.raw(older_property(kEngine, "F", "FloatProperty", {}, Bytes{}.f32(0.5f)));
  p.raw(older_property(kEngine, "D", "DoubleProperty", {}, Bytes{}.f64(1e300)));
  p.raw(older_property(kEngine, "S", "StrProperty", {}, Bytes{}.str("text")));
  p.raw(older_property(kEngine, "N", "NameProperty", {}, Bytes{}.str("name")));
  p.raw(older_property(kEngine, "O", "ObjectProperty", {}, Bytes{}.str("/Game/Obj")));
  // The tag details hold the enum name, while the value holds the full "EColor::Red" name.
  p.raw(older_property(kEngine, "E", "EnumProperty", Bytes{}.str("EColor"),
                       Bytes{}.str("EColor::Red")));
  // A count of 2, the two path names, then the owner.
  p.raw(older_property(kEngine, "FP", "FieldPathProperty", {},
                       Bytes{}.u32(2).str("a").str("b").str("owner")));
  p.raw(older_property(kEngine, "Dg", "DelegateProperty", {}, Bytes{}.str("obj").str("fn")));
  // A count of 1, then one object and function pair.
  p.raw(older_property(kEngine, "MDg", "MulticastInlineDelegateProperty", {},
                       Bytes{}.u32(1).str("o").str("f")));
  Save save = test::read_valid(test::save(kEngine, p));
  const Properties& r = save.properties;
  EXPECT_EQ(as<prop::Int8>(r.find("I8")).value, -1);
  EXPECT_EQ(as<prop::Int16>(r.find("I16")).value, -32768);
  EXPECT_EQ(as<prop::Int>(r.find("I")).value, -7);
  EXPECT_EQ(as<prop::Int64>(r.find("I64")).value, -1);
  EXPECT_EQ(as<prop::UInt8>(r.find("U8")).value, 200);
  EXPECT_EQ(as<prop::UInt16>(r.find("U16")).value, 65535);
  EXPECT_EQ(as<prop::UInt32>(r.find("U32")).value, 4000000000u);
  EXPECT_EQ(as<prop::UInt64>(r.find("U64")).value, ~0ull);
  EXPECT_EQ(as<prop::Float>(r.find("F")).value, 0.5f);
  EXPECT_EQ(as<prop::Double>(r.find("D")).value, 1e300);
  EXPECT_EQ(as<prop::Str>(r.find("S")).value, "text");
  EXPECT_EQ(as<prop::Name>(r.find("N")).value, "name");
  EXPECT_EQ(as<prop::Object>(r.find("O")).value, "/Game/Obj");
  EXPECT_EQ(as<prop::Enum>(r.find("E")).value, "EColor::Red");
  EXPECT_EQ(*as<prop::FieldPath>(r.find("FP")).value,
            (FieldPath{test::strings({"a", "b"}), "owner"}));
  EXPECT_EQ(*as<prop::Delegate>(r.find("Dg")).value, (Delegate{"obj", "fn"}));
  EXPECT_EQ(as<prop::MulticastInlineDelegate>(r.find("MDg")).value,
            test::list<Delegate>({{"o", "f"}}));
  // The four bytes after the root end marker stay in extra and are not read as a property.
  EXPECT_EQ(save.extra.size(), 4u);
}

TEST(PropertyList, BoolValueLivesInTheTag) {
  Bytes p;
  // The bool value sits in the tag's detail byte, and the value part is empty.
  p.raw(older_property(kEngine, "Yes", "BoolProperty", Bytes{}.u8(1), {}));
  p.raw(older_property(kEngine, "No", "BoolProperty", Bytes{}.u8(0), {}));
  Save save = test::read_valid(test::save(kEngine, p));
  EXPECT_TRUE(as<prop::Bool>(save.properties.find("Yes")).value);
  EXPECT_FALSE(as<prop::Bool>(save.properties.find("No")).value);
}

TEST(PropertyList, ByteWithAndWithoutEnumName) {
  Bytes p;
  // An enum name of "None" gives a plain u8 number. A real enum name instead makes the value a
  // name string, read as ByteLabel.
  p.raw(older_property(kEngine, "Number", "ByteProperty", Bytes{}.str("None"), Bytes{}.u8(42)));
  p.raw(older_property(kEngine, "Label", "ByteProperty", Bytes{}.str("EMode"),
                       Bytes{}.str("EMode::Fast")));
  Save save = test::read_valid(test::save(kEngine, p));
  EXPECT_EQ(as<prop::Byte>(save.properties.find("Number")).value, 42);
  EXPECT_EQ(as<prop::ByteLabel>(save.properties.find("Label")).value, "EMode::Fast");
}

TEST(PropertyList, EndMarkerIsExactlyNone) {
  // The end marker must match "None" exactly, with its case. "none" and "NONE" are read as
  // ordinary properties.
  Bytes p = older_property(kEngine, "none", "IntProperty", {}, Bytes{}.i32(1));
  p.raw(older_property(kEngine, "NONE", "IntProperty", {}, Bytes{}.i32(2)));
  Save save = test::read_valid(test::save(kEngine, p));
  EXPECT_EQ(save.properties.size(), 2u);
}

TEST(PropertyList, PropertyGuidFlagIsReadFrom412) {
  Bytes with_guid;
  // Name, type, size 4, index 0, a GUID flag of 1 and a 16-byte GUID, then the value. Reading 5
  // shows that the GUID was consumed.
  with_guid.str("G").str("IntProperty").u32(4).u32(0).u8(1).guid(9, 8, 7, 6).i32(5);
  Save save = test::read_valid(test::save(kEngine, with_guid));
  EXPECT_EQ(as<prop::Int>(save.properties.find("G")).value, 5);

  // At 4.11 there is no flag byte, and the value follows the index directly.
  Engine old{4, 11};
  Bytes no_flag;
  no_flag.str("G").str("IntProperty").u32(4).u32(0).i32(5);
  Save old_save = test::read_valid(test::save(old, no_flag));
  EXPECT_EQ(as<prop::Int>(old_save.properties.find("G")).value, 5);
}

TEST(PropertyList, KeysAreNameAndIndexAndAReinsertKeepsTheFirstPosition) {
  Bytes p;
  // Keys are (index, name). The repeated A index 0, which now has another type, replaces the first
  // entry's value and kind in place, so the size stays 3.
  p.raw(older_property(kEngine, "A", "IntProperty", {}, Bytes{}.i32(1), 0));
  p.raw(older_property(kEngine, "A", "IntProperty", {}, Bytes{}.i32(2), 1));
  p.raw(older_property(kEngine, "B", "IntProperty", {}, Bytes{}.i32(3)));
  p.raw(older_property(kEngine, "A", "StrProperty", {}, Bytes{}.str("again"), 0));
  Save save = test::read_valid(test::save(kEngine, p));
  const Properties& r = save.properties;
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].key, (PropertyKey{0, "A"}));
  EXPECT_EQ(as<prop::Str>(&r[0].value).value, "again");
  EXPECT_EQ(r[1].key, (PropertyKey{1, "A"}));
  EXPECT_EQ(as<prop::Int>(r.find("A", 1)).value, 2);
  EXPECT_EQ(r[2].key.name(), "B");
}

TEST(PropertyList, LongListsFindEveryKey) {
  Bytes p;
  // Names wrap at 150: P0 to P149 at index 0, then the same names at index 1. For example, i = 157
  // gives P7 at index 1 holding 157.
  for (int i = 0; i < 300; ++i) {
    p.raw(older_property(kEngine, "P" + std::to_string(i % 150), "IntProperty", {}, Bytes{}.i32(i),
                         static_cast<std::uint32_t>(i / 150)));
  }
  // A repeat of P7 at index 0 replaces 7 with -7 without adding an entry.
  p.raw(older_property(kEngine, "P7", "IntProperty", {}, Bytes{}.i32(-7)));
  Save save = test::read_valid(test::save(kEngine, p));
  ASSERT_EQ(save.properties.size(), 300u);
  EXPECT_EQ(as<prop::Int>(save.properties.find("P7")).value, -7);
  EXPECT_EQ(as<prop::Int>(save.properties.find("P7", 1)).value, 157);
  EXPECT_EQ(save.properties[7].key.name(), "P7");
  // Since the names wrap at 150, no P150 key is ever written.
  EXPECT_EQ(save.properties.find("P150"), nullptr);
}

// Keys that agree in all but their high index bits, each given three times: the
// first position is kept, with the last value.
TEST(PropertyList, LongListsOfCollidingKeysKeepFirstPositionsAndLastValues) {
  constexpr int kKeys = 64;
  Bytes p;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kKeys; ++i) {
      // Each index is i << 20, so the keys differ only above bit 19. Round 2 writes last, which
      // leaves each key's value at 2000 + i.
      p.raw(older_property(kEngine, i % 2 == 0 ? "Same" : "Name", "IntProperty", {},
                           Bytes{}.i32(round * 1000 + i), static_cast<std::uint32_t>(i) << 20));
    }
  }
  Save save = test::read_valid(test::save(kEngine, p));
  ASSERT_EQ(save.properties.size(), static_cast<std::size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i) {
    const auto index = static_cast<std::uint32_t>(i) << 20;
    const std::string_view name = i % 2 == 0 ? "Same" : "Name";
    EXPECT_EQ(save.properties[static_cast<std::size_t>(i)].key, (PropertyKey{index, name}));
    EXPECT_EQ(as<prop::Int>(save.properties.find(name, index)).value, 2000 + i);
  }
  // Index 1 << 20 belongs to i = 1, whose name is "Name", so no ("Same", 1 << 20) key exists.
  EXPECT_EQ(save.properties.find("Same", 1u << 20), nullptr);
}

TEST(Recovery, UndecodableValueBecomesRawAndReadingResumesAfterIt) {
  // A UTF-16 string holding an unpaired surrogate cannot be decoded, so the
  // value is re-read as its 6 raw bytes.
  Bytes bad_value = Bytes{}.i32(-1).u16(0xD800);
  Bytes p;
  p.raw(older_property(kEngine, "Bad", "StrProperty", {}, bad_value));
  p.raw(older_property(kEngine, "After", "IntProperty", {}, Bytes{}.i32(99)));
  Save save = test::read_valid(test::save(kEngine, p));
  const RawValue& raw = *as<prop::Raw>(save.properties.find("Bad")).value;
  EXPECT_EQ(raw.bytes, test::list(bad_value.data()));
  // Why it is raw, and where the decoder stopped: after the surrogate.
  EXPECT_EQ(raw.reason, "string is not valid UTF-16 (unpaired surrogate)");
  // The decoder stopped 6 bytes in, at the end of the value.
  EXPECT_EQ(raw.offset, value_offset(save, raw) + 6);
  EXPECT_EQ(as<prop::Int>(save.properties.find("After")).value, 99);
}

TEST(Recovery, ValueThatRunsOutOfInput) {
  // The declared size is there, the decoder wants more: raw.
  Bytes p = older_property(kEngine, "Short", "StrProperty", {}, Bytes{}.i32(100).raw("ab"));
  Save save = test::read_valid(test::save(kEngine, p));
  const RawValue& raw = *as<prop::Raw>(save.properties.find("Short")).value;
  EXPECT_EQ(raw.bytes.size(), 6u);
  // The decoder ran into the end of the value's extent.
  EXPECT_EQ(raw.reason, "io error: failed to fill whole buffer");
  // The decoder stopped at the extent's end, 6 bytes in.
  EXPECT_EQ(raw.offset, value_offset(save, raw) + 6);

  // The declared size is not there either: the read fails at the end.
  Bytes truncated = test::header(kEngine).raw(
      older_property(kEngine, "Short", "StrProperty", {}, Bytes{}.i32(100).raw("ab"), 0, 50));
  EXPECT_EQ(test::failure_text(truncated), "at offset " + std::to_string(truncated.size()) +
                                               ": io error: failed to fill whole buffer");
}

TEST(Recovery, UnknownTypeEndsTheRootListButOnlyItsStructInside) {
  Bytes nested;
  // An Inner tag of unknown type with size 0, index 0 and GUID flag 0, followed by the end marker.
  nested.str("Inner").str("MysteryProperty").u32(0).u32(0).u8(0).raw(test::none());
  // A struct's tag details are its name and a GUID, all zeros here.
  Bytes p = older_property(kEngine, "S", "StructProperty",
                           Bytes{}.str("SomeStruct").guid(0, 0, 0, 0), nested);
  p.raw(older_property(kEngine, "After", "IntProperty", {}, Bytes{}.i32(1)));
  Save save = test::read_valid(test::save(kEngine, p));
  const RawValue& raw = *as<prop::Raw>(save.properties.find("S")).value;
  EXPECT_EQ(raw.bytes, test::list(nested.data()));
  EXPECT_EQ(raw.reason, "unknown property type: MysteryProperty");
  // After still reads because S was skipped by its declared size.
  EXPECT_EQ(as<prop::Int>(save.properties.find("After")).value, 1);

  // At the root no enclosing struct can absorb the failure, so the whole read fails. The offset
  // comes right after the type name, ahead of the two trailing u32s.
  Bytes root = test::header(kEngine).str("X").str("MysteryProperty").u32(0).u32(0);
  // The tag fails as soon as its type name is read, before size and index.
  EXPECT_EQ(test::failure_text(root), "at offset " + std::to_string(root.size() - 8) +
                                          ": unknown property type: MysteryProperty");
}

TEST(Recovery, NestedContainerTypeInAnOlderTagIsATagFailure) {
  // ArrayProperty's inner type is again ArrayProperty. The older form cannot express that, so the
  // tag fails at the end of the input, just after the inner name.
  Bytes root =
      test::header(kEngine).str("A").str("ArrayProperty").u32(4).u32(0).str("ArrayProperty");
  auto result = test::read(root);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().error.kind(), SaveReadError::Kind::Other);
  EXPECT_EQ(result.error().offset, root.size());
}

}  // namespace
}  // namespace stockrill
