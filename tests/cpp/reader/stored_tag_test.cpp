// The tags of a list read again from where the list starts, each after the value before it.

#include <string>

#include <gtest/gtest.h>

#include "reader/property.hpp"
#include "reader/stored_tag.hpp"
#include "reader_test_support.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;
using test::older_property;

constexpr Engine kEngine{4, 27};

TEST(StoredTags, EachTagReadsAgainWithTheStructTypeOfItsArrayAndTheExtentOfItsValue) {
  Bytes vectors = Bytes{}.u32(1).raw(test::inner_struct_tag("Vector")).f32(1).f32(2).f32(3);
  Bytes p;
  p.raw(older_property(kEngine, "Points", "ArrayProperty", Bytes{}.str("StructProperty"), vectors));
  p.raw(older_property(kEngine, "Color", "ByteProperty", Bytes{}.str("EColor"),
                       Bytes{}.str("EColor::Red"), 2));
  // A value the decoder cannot read: it is kept raw, and its extent is still its size.
  p.raw(older_property(kEngine, "Bad", "StrProperty", {}, Bytes{}.i32(-1).u16(0xD800)));
  Bytes input = test::save(kEngine, p);
  Save save = test::read_valid(input);
  ASSERT_EQ(save.properties.size(), 3u);

  StoredTagReader tags(save);
  std::vector<StoredTag> stored;
  tags.each_tag(save.properties, [&](std::size_t i, const StoredTag& tag) {
    EXPECT_EQ(i, stored.size());
    stored.push_back(tag);
  });
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].tag_offset, save.properties.start());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].tag.name, save.properties[i].key.name());
    EXPECT_EQ(stored[i].value_size, stored[i].tag.size);
  }
  const auto& array = std::get<tag::Array>(stored[0].tag.data.value);
  EXPECT_EQ(std::get<tag::Struct>(array.inner->value).struct_type, StructType::Kind::Vector);
  EXPECT_EQ(std::get<tag::Byte>(stored[1].tag.data.value).enum_name, "EColor");
  EXPECT_EQ(stored[1].tag.index, 2u);
  // Tags and values lie back to back, the end marker after the last value.
  for (std::size_t i = 0; i + 1 < stored.size(); ++i) {
    EXPECT_EQ(stored[i].value_offset + stored[i].value_size, stored[i + 1].tag_offset);
  }
  EXPECT_EQ(stored.back().value_offset + stored.back().value_size,
            input.size() - test::none().size() - 4);
  EXPECT_TRUE(save.size_mismatches.empty());
}

TEST(StoredTags, AValueThatTookFewerBytesThanItsTagStatesIsNoted) {
  // The tag claims the end marker after the value as part of it; the reader
  // decodes four bytes and reads the end marker as the next tag.
  Bytes p = older_property(kEngine, "A", "IntProperty", {}, Bytes{}.i32(5).raw(test::none()));
  Bytes input = test::header(kEngine).raw(p).u32(0);
  Save save = test::read_valid(input);
  ASSERT_EQ(save.properties.size(), 1u);
  std::vector<StoredTag> stored;
  StoredTagReader(save).each_tag(save.properties,
                                 [&](std::size_t, const StoredTag& tag) { stored.push_back(tag); });
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(save.size_mismatches.size(), 1u);
  EXPECT_EQ(save.size_mismatches[0], (SizeMismatch{stored[0].tag_offset, 4}));
  EXPECT_EQ(stored[0].tag.size, 4u + test::none().size());
  EXPECT_EQ(stored[0].value_size, 4u);
}

// A key given again later in a list keeps its first place and takes the last value; its tag is
// the last one too. Short lists and long ones (whose keys are looked up in sorted order) alike.
TEST(StoredTags, AKeyGivenTwiceHasTheTagOfItsLastValueInNestedListsToo) {
  for (const int count : {3, 20}) {
    SCOPED_TRACE(count);
    Bytes fields;
    for (int i = 0; i < count; ++i) {
      fields.raw(test::older_property(kEngine, "F" + std::to_string(i), "IntProperty", {},
                                      Bytes{}.i32(i)));
    }
    fields.raw(test::older_property(kEngine, "F0", "StrProperty", {}, Bytes{}.str("again")));
    Bytes p;
    p.raw(test::older_property(kEngine, "Before", "IntProperty", {}, Bytes{}.i32(-1)));
    p.raw(test::older_property(kEngine, "Item", "StructProperty",
                               Bytes{}.str("Item").guid(0, 0, 0, 0),
                               Bytes{}.raw(fields).raw(test::none())));
    Save save = test::read_valid(test::save(kEngine, p));
    ASSERT_EQ(save.properties.size(), 2u);
    const auto& item = std::get<prop::Struct>(save.properties[1].value.value);
    const Properties& list = std::get<Properties>(item.value->value);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(count));

    EXPECT_FALSE(save.properties.repeats_keys());
    EXPECT_TRUE(list.repeats_keys());

    StoredTagReader tags(save);
    std::vector<StoredTag> root;
    tags.each_tag(save.properties,
                  [&](std::size_t, const StoredTag& stored) { root.push_back(stored); });
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(list.start(), root[1].value_offset);
    std::vector<StoredTag> stored;
    tags.each_tag(list, [&](std::size_t i, const StoredTag& tag) {
      EXPECT_EQ(i, stored.size());
      stored.push_back(tag);
    });
    ASSERT_EQ(stored.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(stored[i].tag.name, list[i].key.name());
      EXPECT_EQ(std::get<tag::Other>(stored[i].tag.data.value).type,
                i == 0 ? PropertyType::StrProperty : PropertyType::IntProperty)
          << i;
    }
    // The first entry's tag is the last of the list.
    EXPECT_EQ(stored[0].value_offset + stored[0].value_size,
              root[1].value_offset + root[1].value_size - test::none().size());
  }
}

}  // namespace
}  // namespace stockrill
