// Where the tree keeps each property's tag, and the tags read again from there.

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
  for (const PropertyEntry& entry : save.properties) {
    stored.push_back(tags.read(entry));
    EXPECT_EQ(stored.back().tag.name, entry.key.name());
    EXPECT_EQ(stored.back().value_size, stored.back().tag.size);
  }
  const auto& array = std::get<tag::Array>(stored[0].tag.data.value);
  EXPECT_EQ(std::get<tag::Struct>(array.inner->value).struct_type, StructType::Kind::Vector);
  EXPECT_EQ(std::get<tag::Byte>(stored[1].tag.data.value).enum_name, "EColor");
  EXPECT_EQ(stored[1].tag.index, 2u);
  // Tags and values lie back to back, the end marker after the last value.
  for (std::size_t i = 0; i + 1 < stored.size(); ++i) {
    EXPECT_EQ(stored[i].value_offset + stored[i].value_size, save.properties[i + 1].tag_offset);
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
  const PropertyEntry& entry = save.properties[0];
  ASSERT_EQ(save.size_mismatches.size(), 1u);
  EXPECT_EQ(save.size_mismatches[0], (SizeMismatch{entry.tag_offset, 4}));

  StoredTag stored = StoredTagReader(save).read(entry);
  EXPECT_EQ(stored.tag.size, 4u + test::none().size());
  EXPECT_EQ(stored.value_size, 4u);
}

}  // namespace
}  // namespace stockrill
