#include "tag_walk.hpp"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace stockrill::bench {

namespace {

constexpr int kMaxDepth = 128;

struct PastExtent : std::runtime_error {
  PastExtent() : std::runtime_error("tag walk ran past its extent") {}
};

// A forward cursor over one extent: the whole save, or one property's value.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::span<const std::uint8_t> take(std::size_t count) {
    if (count > bytes_.size() - pos_) throw PastExtent();
    std::span<const std::uint8_t> taken = bytes_.subspan(pos_, count);
    pos_ += count;
    return taken;
  }
  void skip(std::size_t count) { take(count); }
  std::uint8_t u8() { return take(1)[0]; }
  std::uint16_t u16() { return little_endian<std::uint16_t>(); }
  std::uint32_t u32() { return little_endian<std::uint32_t>(); }

  // The text of a length-prefixed string up to its first zero byte. A UTF-16
  // string gives the empty text, which is none of the names the walk looks for.
  std::string_view text() {
    auto length = static_cast<std::int32_t>(u32());
    if (length < 0) {
      skip(2 * static_cast<std::size_t>(-static_cast<std::int64_t>(length)));
      return {};
    }
    std::span<const std::uint8_t> bytes = take(static_cast<std::size_t>(length));
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.substr(0, text.find('\0'));
  }

 private:
  template <class T>
  T little_endian() {
    T value;
    std::memcpy(&value, take(sizeof value).data(), sizeof value);
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// What the walk needs to know of a value, or of one element, key or value of a container.
enum class Layout : std::uint8_t {
  Opaque,        // not stepped over element by element: its whole extent is skipped
  PropertyList,  // a struct holding a property list: walked
  NamedStruct,   // a struct path outside the engine's table: a property list unless
                 // the newer tag marks the value binary
  Fixed,         // `width` bytes
  String,        // one length-prefixed string
};

struct Shape {
  Layout layout = Layout::Opaque;
  std::uint32_t width = 0;
};

enum class Container : std::uint8_t { None, Array, Set, Map };

struct TagShape {
  Container container = Container::None;
  Shape element;  // the value itself, the element of an array or set, or the key of a map
  Shape value;    // the value of a map
};

struct Tag {
  TagShape shape;
  std::uint32_t size = 0;
};

// The structs the engine serialises in a fixed binary layout.
struct NativeStruct {
  std::string_view package;
  std::string_view name;
};
constexpr std::array<NativeStruct, 22> kNativeStructs = {{
    {"/Script/CoreUObject", "Guid"},
    {"/Script/CoreUObject", "DateTime"},
    {"/Script/CoreUObject", "Timespan"},
    {"/Script/CoreUObject", "Vector2D"},
    {"/Script/CoreUObject", "Vector"},
    {"/Script/CoreUObject", "Vector4"},
    {"/Script/CoreUObject", "IntVector"},
    {"/Script/CoreUObject", "Box"},
    {"/Script/CoreUObject", "Box2D"},
    {"/Script/CoreUObject", "IntPoint"},
    {"/Script/CoreUObject", "Quat"},
    {"/Script/CoreUObject", "Rotator"},
    {"/Script/CoreUObject", "LinearColor"},
    {"/Script/CoreUObject", "Color"},
    {"/Script/CoreUObject", "SoftObjectPath"},
    {"/Script/CoreUObject", "SoftClassPath"},
    {"/Script/GameplayTags", "GameplayTagContainer"},
    {"/Script/Engine", "UniqueNetIdRepl"},
    {"/Script/Engine", "KeyHandleMap"},
    {"/Script/Engine", "RichCurveKey"},
    {"/Script/Engine", "SkeletalMeshSamplingLODBuiltData"},
    {"/Script/Engine", "PerPlatformFloat"},
}};

// A native struct is stepped over only as a GUID (the key of an older-form map);
// the walk never needs the width of the others.
Shape native_shape(std::string_view name) {
  return name == "Guid" ? Shape{Layout::Fixed, 16} : Shape{};
}

// The struct of an older tag, named without its package.
Shape struct_by_name(std::string_view name) {
  for (const NativeStruct& native : kNativeStructs) {
    if (native.name == name) return native_shape(name);
  }
  return {Layout::PropertyList};
}

// The struct of a newer tag's type tree, named by package and name.
Shape struct_by_path(std::string_view package, std::string_view name) {
  for (const NativeStruct& native : kNativeStructs) {
    if (native.package == package && native.name == name) return native_shape(name);
  }
  if (package == "/Script/CoreUObject" && name == "Struct") return {Layout::PropertyList};
  return {Layout::NamedStruct};
}

Shape resolve(Shape shape, bool binary) {
  if (shape.layout != Layout::NamedStruct) return shape;
  return binary ? Shape{} : Shape{Layout::PropertyList};
}

// A type other than a struct or container, as one element of a container.
Shape plain_shape(std::string_view type) {
  if (type == "Int8Property" || type == "UInt8Property" || type == "BoolProperty" ||
      type == "ByteProperty") {
    return {Layout::Fixed, 1};
  }
  if (type == "Int16Property" || type == "UInt16Property") return {Layout::Fixed, 2};
  if (type == "IntProperty" || type == "UInt32Property" || type == "FloatProperty") {
    return {Layout::Fixed, 4};
  }
  if (type == "Int64Property" || type == "UInt64Property" || type == "DoubleProperty") {
    return {Layout::Fixed, 8};
  }
  if (type == "StrProperty" || type == "NameProperty" || type == "ObjectProperty" ||
      type == "EnumProperty") {
    return {Layout::String};
  }
  return {};
}

Container container_of(std::string_view type) {
  if (type == "ArrayProperty") return Container::Array;
  if (type == "SetProperty") return Container::Set;
  if (type == "MapProperty") return Container::Map;
  return Container::None;
}

void check_depth(int depth) {
  if (depth > kMaxDepth) throw std::runtime_error("tag walk nested too deeply");
}

class TagWalk {
 public:
  TagWalk(bool newer_tags, bool guid_flag) : newer_tags_(newer_tags), guid_flag_(guid_flag) {}

  std::uint64_t tags() const { return tags_; }

  // A value that cannot be walked counts as its bytes alone, as a reader keeps
  // a value it cannot decode as raw bytes; a tag that cannot be read ends the list.
  void list(Cursor& cursor, int depth) {
    check_depth(depth);
    while (cursor.text() != "None") {
      Tag tag = newer_tags_ ? newer_tag(cursor) : older_tag(cursor);
      Cursor value(cursor.take(tag.size));
      std::uint64_t tags_before = tags_;
      try {
        walk_value(value, tag.shape, depth);
      } catch (const PastExtent&) {
        tags_ = tags_before;
      }
      ++tags_;
    }
  }

 private:
  // The older tag after its name: type, size, index, the type's fields and the GUID flag.
  Tag older_tag(Cursor& cursor) const {
    std::string_view type = cursor.text();
    Tag tag;
    tag.size = cursor.u32();
    cursor.skip(4);  // index
    if (type == "StructProperty") {
      tag.shape.element = struct_by_name(cursor.text());
      cursor.skip(16);
    } else if (Container container = container_of(type); container != Container::None) {
      // Set elements and map keys that are structs are GUIDs, map values property
      // lists; an array's element struct is named by its inner tag.
      tag.shape.container = container;
      Shape key_struct =
          container == Container::Array ? Shape{Layout::PropertyList} : native_shape("Guid");
      tag.shape.element = older_element(cursor.text(), key_struct);
      if (container == Container::Map) {
        tag.shape.value = older_element(cursor.text(), {Layout::PropertyList});
      }
    } else if (type == "BoolProperty") {
      cursor.skip(1);
    } else if (type == "ByteProperty" || type == "EnumProperty") {
      cursor.text();
    }
    if (guid_flag_ && cursor.u8() != 0) cursor.skip(16);
    return tag;
  }

  static Shape older_element(std::string_view type, Shape struct_shape) {
    return type == "StructProperty" ? struct_shape : plain_shape(type);
  }

  // The newer tag after its name: type tree, size, flag byte, index and GUID.
  Tag newer_tag(Cursor& cursor) const {
    Tag tag;
    Shape root = type_tree(cursor, &tag.shape, 0);
    tag.size = cursor.u32();
    std::uint8_t flags = cursor.u8();
    if (flags & 0x01) cursor.skip(4);
    if (flags & 0x02) cursor.skip(16);
    bool binary = flags & 0x08;
    if (tag.shape.container == Container::None) tag.shape.element = root;
    tag.shape.element = resolve(tag.shape.element, binary);
    tag.shape.value = resolve(tag.shape.value, binary);
    return tag;
  }

  // Reads one type-name tree and returns its shape as a single value. A
  // container at the root fills `tag` instead; a container inside one is opaque.
  static Shape type_tree(Cursor& cursor, TagShape* tag, int depth) {
    check_depth(depth);
    std::string_view name = cursor.text();
    std::uint32_t params = cursor.u32();
    if (Container container = container_of(name); container != Container::None) {
      Shape first = params > 0 ? type_tree(cursor, nullptr, depth + 1) : Shape{};
      Shape second = params > 1 ? type_tree(cursor, nullptr, depth + 1) : Shape{};
      skip_trees(cursor, params > 2 ? params - 2 : 0, depth + 1);
      if (tag != nullptr) *tag = {container, first, second};
      return {};
    }
    if (name == "StructProperty" && params > 0) {
      std::string_view struct_name = cursor.text();
      std::uint32_t struct_params = cursor.u32();
      std::string_view package;
      if (struct_params > 0) {
        package = cursor.text();
        skip_trees(cursor, cursor.u32(), depth + 2);
        --struct_params;
      }
      skip_trees(cursor, struct_params, depth + 1);
      skip_trees(cursor, params - 1, depth + 1);  // the struct GUID
      return struct_by_path(package, struct_name);
    }
    skip_trees(cursor, params, depth + 1);
    if (name == "ByteProperty" && params > 0) return {Layout::String};  // enum labels
    return plain_shape(name);
  }

  static void skip_trees(Cursor& cursor, std::uint32_t count, int depth) {
    for (; count > 0; --count) {
      check_depth(depth);
      cursor.text();
      skip_trees(cursor, cursor.u32(), depth + 1);
    }
  }

  void walk_value(Cursor& value, const TagShape& shape, int depth) {
    switch (shape.container) {
      case Container::None:
        if (shape.element.layout == Layout::PropertyList) list(value, depth + 1);
        return;
      case Container::Array: {
        if (shape.element.layout != Layout::PropertyList) return;
        std::uint32_t count = value.u32();
        if (guid_flag_ && !newer_tags_ && !inner_tag_names_property_list(value)) return;
        walk_elements(value, count, shape.element, depth);
        return;
      }
      case Container::Set:
        if (shape.element.layout != Layout::PropertyList) return;
        value.skip(4);  // count of removed elements
        walk_elements(value, value.u32(), shape.element, depth);
        return;
      case Container::Map: {
        bool holds_list = shape.element.layout == Layout::PropertyList ||
                          shape.value.layout == Layout::PropertyList;
        if (!holds_list || shape.element.layout == Layout::Opaque ||
            shape.value.layout == Layout::Opaque) {
          return;
        }
        std::uint64_t tags_before = tags_;
        walk_elements(value, value.u32(), shape.element, depth);  // removed keys: not kept
        tags_ = tags_before;
        for (std::uint32_t count = value.u32(); count > 0; --count) {
          walk_element(value, shape.element, depth);
          walk_element(value, shape.value, depth);
        }
        return;
      }
    }
  }

  // The inner tag of an older-form array of structs names the element struct.
  bool inner_tag_names_property_list(Cursor& value) const {
    if (value.text() == "None") return false;
    Tag inner = older_tag(value);
    return inner.shape.container == Container::None &&
           inner.shape.element.layout == Layout::PropertyList;
  }

  void walk_elements(Cursor& value, std::uint32_t count, Shape shape, int depth) {
    for (; count > 0; --count) walk_element(value, shape, depth);
  }

  // Every element the walk steps over takes at least one byte, so a count
  // cannot make it loop longer than its extent allows.
  void walk_element(Cursor& value, Shape shape, int depth) {
    switch (shape.layout) {
      case Layout::PropertyList:
        list(value, depth + 1);
        return;
      case Layout::Fixed:
        value.skip(shape.width);
        return;
      case Layout::String:
        value.text();
        return;
      case Layout::Opaque:
      case Layout::NamedStruct:
        throw std::logic_error("tag walk stepping over an opaque element");
    }
  }

  bool newer_tags_;
  bool guid_flag_;
  std::uint64_t tags_ = 0;
};

}  // namespace

std::uint64_t walk_tags(std::span<const std::uint8_t> save) {
  Cursor cursor(save);
  cursor.skip(4);  // magic
  std::uint32_t save_game_version = cursor.u32();
  cursor.skip(4);  // package version
  if (save_game_version != 0 && save_game_version != 1 && save_game_version != 2 &&
      save_game_version != 34) {
    cursor.skip(4);  // UE5 package version
  }
  std::uint16_t major = cursor.u16();
  std::uint16_t minor = cursor.u16();
  cursor.skip(2 + 4);  // patch, changelist
  cursor.text();       // branch
  auto engine_at_least = [&](int want_major, int want_minor) {
    return major > want_major || (major == want_major && minor >= want_minor);
  };
  bool guid_flag = engine_at_least(4, 12);
  bool newer_tags = engine_at_least(5, 4);
  if (guid_flag) {
    cursor.skip(4);  // custom version format
    cursor.skip(std::size_t{cursor.u32()} * 20);
  }
  cursor.text();  // save-game type
  if (newer_tags) cursor.skip(1);

  TagWalk walk(newer_tags, guid_flag);
  walk.list(cursor, 0);
  return walk.tags();
}

}  // namespace stockrill::bench
