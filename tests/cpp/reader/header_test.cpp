// The header's version rules and the failure offsets of a whole read.

#include <gtest/gtest.h>

#include "reader_test_support.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;

// Each failure reports the offset where reading failed. For the unknown type that is right after
// the type name, 8 bytes before the end, ahead of the two u32 fields.
TEST(ReadSave, FailureOffsetsAndTexts) {
  EXPECT_EQ(test::failure_text(Bytes{}), "at offset 0: io error: failed to fill whole buffer");
  EXPECT_EQ(test::failure_text(Bytes{}.raw("GVAS")),
            "at offset 4: io error: failed to fill whole buffer");
  Bytes unknown_type = test::header({4, 27}).str("Thing").str("NoSuchProperty").u32(0).u32(0);
  EXPECT_EQ(test::failure_text(unknown_type), "at offset " +
                                                  std::to_string(unknown_type.size() - 8) +
                                                  ": unknown property type: NoSuchProperty");
}

struct VersionCase {
  std::uint32_t save_game_version;
  Engine engine;
  bool ue5_package;
  bool custom_versions;
};

// A UE5 package version appears for save game version 3 even at engine 4.27, but not for 2 or 34.
// Custom versions are absent only for version 1 at 4.11.
TEST(ReadSave, HeaderFieldsFollowTheVersionRules) {
  const VersionCase cases[] = {
      {2, {4, 27}, false, true}, {34, {4, 27}, false, true}, {3, {4, 27}, true, true},
      {35, {5, 1}, true, true},  {1, {4, 11}, false, false}, {2, {4, 12}, false, true},
      {3, {5, 3}, true, true},   {3, {5, 4}, true, true},    {3, {6, 0}, true, true},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.save_game_version) + " " + std::to_string(c.engine.major) + "." +
                 std::to_string(c.engine.minor));
    // The u32 0 after the end marker is not a property; it is returned as four bytes of `extra`.
    Bytes bytes = test::header(c.engine, c.save_game_version).raw(test::none()).u32(0);
    auto save = test::read(bytes);
    ASSERT_TRUE(save) << save.error().to_string();
    const SaveHeader& h = save->header;
    EXPECT_EQ(h.magic, 0x53415647u);
    EXPECT_EQ(h.package_version.ue5.has_value(), c.ue5_package);
    EXPECT_EQ(h.engine_version.major, c.engine.major);
    EXPECT_EQ(h.engine_version.minor, c.engine.minor);
    EXPECT_EQ(h.engine_version.branch, "++UE4+Release");
    EXPECT_EQ(h.custom_versions.has_value(), c.custom_versions);
    if (c.custom_versions) {
      ASSERT_EQ(h.custom_versions->versions.size(), 1u);
      EXPECT_EQ(h.custom_versions->versions[0], (CustomVersion{{1, 2, 3, 4}, 7}));
    }
    EXPECT_EQ(save->save_game_type, "/Script/Test.TestSave");
    EXPECT_TRUE(save->properties.empty());
    EXPECT_EQ(save->extra, test::list<std::uint8_t>({0, 0, 0, 0}));
  }
}

// Any four bytes are accepted as the magic, and whatever follows the end marker is kept verbatim
// as `extra`.
TEST(ReadSave, MagicIsNotCheckedAndTailIsKept) {
  Bytes body = test::header({4, 27});
  Bytes other_magic = Bytes{}.raw("SAVG");
  for (std::size_t i = 4; i < body.size(); ++i) other_magic.u8(body.data()[i]);
  other_magic.raw(test::none()).raw("tail");
  auto save = test::read(other_magic);
  ASSERT_TRUE(save);
  EXPECT_EQ(save->header.magic, 0x47564153u);
  EXPECT_EQ(save->extra, test::list<std::uint8_t>({'t', 'a', 'i', 'l'}));

  auto no_tail = test::read(test::header({4, 27}).raw(test::none()));
  ASSERT_TRUE(no_tail);
  EXPECT_TRUE(no_tail->extra.empty());
}

TEST(ReadSave, EmptyCustomVersionListAndEmptyBranch) {
  Bytes bytes;
  // The zero-length branch string reads as empty, and a custom version count of 0 still gives a
  // present, empty list.
  bytes.raw("GVAS").u32(2).u32(522).u16(4).u16(26).u16(1).u32(0).i32(0);
  bytes.u32(3).u32(0).str("T").raw(test::none());
  auto save = test::read(bytes);
  ASSERT_TRUE(save) << save.error().to_string();
  EXPECT_EQ(save->header.engine_version.branch, "");
  ASSERT_TRUE(save->header.custom_versions);
  EXPECT_TRUE(save->header.custom_versions->versions.empty());
}

}  // namespace
}  // namespace stockrill
