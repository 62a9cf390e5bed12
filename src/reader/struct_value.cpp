/*
 * Decodes the payload of a struct property from the save stream once its StructType is known, by
 * switching on the kind to the reads for that layout. Fields are read in declaration order
 * straight from the ReadContext, so the order of reads is the stored layout. Coordinates go
 * through read_coordinate, whose width follows the context's large-coordinate flag. Payloads that
 * StructValue keeps behind a Ref are made in the context's arena, lists are gathered with a
 * ListBuilder, and a nested property list goes to read_properties, while a Raw type raises
 * std::logic_error.
 */
#include "reader/struct_value.hpp"

#include <stdexcept>

#include "reader/property_list.hpp"
#include "reader/read_context.hpp"

namespace stockrill {

namespace {

// Engines up to major version 4 store vector coordinates as 32-bit floats.
double read_coordinate(ReadContext& context) {
  // Either width ends up as a double, so callers never see the stored width; e.g. a stored 1.5f
  // becomes 1.5.
  return context.has_large_coordinates() ? context.read_f64()
                                         : static_cast<double>(context.read_f32());
}

Vector2D read_vector2d(ReadContext& c) {
  Vector2D v;
  v.x = read_coordinate(c);
  v.y = read_coordinate(c);
  return v;
}

Vector read_vector(ReadContext& c) {
  Vector v;
  v.x = read_coordinate(c);
  v.y = read_coordinate(c);
  v.z = read_coordinate(c);
  return v;
}

// Reads a u32 element count, then that many elements, each through read_one; a count of zero gives
// an empty list. The builder draws on the context's list scratch, and finish is given the arena
// for the returned list.
template <class T, class Read>
List<T> read_list(ReadContext& context, Read read_one) {
  std::uint32_t count = context.read_u32();
  ListBuilder<T> list(context.lists());
  for (std::uint32_t i = 0; i < count; ++i) list.push(read_one());
  return list.finish(context.arena());
}

}  // namespace

// The context's soft-path flag picks the layout: the newer form keeps the sub-path as a
// TrailingString so bytes behind its terminator survive, and the older form reads two plain
// strings.
SoftObjectPath read_soft_object_path(ReadContext& context) {
  if (context.has_newer_soft_paths()) {
    SoftObjectPath::Newer path;
    path.package_name = context.read_string_view();
    path.asset_name = context.read_string_view();
    path.sub_path = read_trailing_string(context);
    return {path};
  }
  SoftObjectPath::Older path;
  path.asset_path_name = context.read_string_view();
  path.sub_path = context.read_string_view();
  return {path};
}

// Each case consumes exactly its layout's bytes, so reading with the wrong kind leaves the stream
// at the wrong offset for whatever is read next.
StructValue read_struct_value(ReadContext& context, const StructType& type) {
  auto& c = context;
  Arena& arena = context.arena();
  using K = StructType::Kind;
  switch (type.kind()) {
    case K::Guid:
      return {c.read_guid()};
    case K::DateTime:
      return {DateTime{c.read_i64()}};
    case K::Timespan:
      return {Timespan{c.read_i64()}};
    case K::Vector2D:
      return {read_vector2d(c)};
    case K::Vector:
      return {arena.make(read_vector(c))};
    case K::Vector4:
    // Vector4 and Quat share one layout of four coordinates and are told apart only after the
    // read, by the kind.
    case K::Quat: {
      double x = read_coordinate(c);
      double y = read_coordinate(c);
      double z = read_coordinate(c);
      double w = read_coordinate(c);
      if (type.kind() == K::Quat) return {arena.make(Quat{x, y, z, w})};
      return {arena.make(Vector4{x, y, z, w})};
    }
    case K::IntVector: {
      IntVector v;
      v.x = c.read_i32();
      v.y = c.read_i32();
      v.z = c.read_i32();
      return {v};
    }
    case K::Box: {
      Box box;
      box.min = read_vector(c);
      box.max = read_vector(c);
      box.is_valid = c.read_bool();
      return {arena.make(box)};
    }
    case K::Box2D: {
      Box2D box;
      box.min = read_vector2d(c);
      box.max = read_vector2d(c);
      box.is_valid = c.read_bool();
      return {arena.make(box)};
    }
    case K::IntPoint: {
      IntPoint p;
      p.x = c.read_i32();
      p.y = c.read_i32();
      return {p};
    }
    case K::Rotator: {
      Rotator r;
      r.pitch = read_coordinate(c);
      r.yaw = read_coordinate(c);
      r.roll = read_coordinate(c);
      return {arena.make(r)};
    }
    // Unlike the vector kinds, colour channels are always 32-bit floats and never pass through
    // read_coordinate.
    case K::LinearColor: {
      LinearColor color;
      color.r = c.read_f32();
      color.g = c.read_f32();
      color.b = c.read_f32();
      color.a = c.read_f32();
      return {color};
    }
    case K::Color: {
      Color color;
      // The four bytes are copied unchanged, so the channel order is whatever the file stores.
      const std::uint8_t* bytes = c.reader.take(4);
      std::copy(bytes, bytes + 4, color.channels.begin());
      return {color};
    }
    case K::SoftObjectPath:
      return {arena.make(read_soft_object_path(c))};
    case K::SoftClassPath:
      return {arena.make(SoftClassPath{read_soft_object_path(c)})};
    case K::GameplayTagContainer:
      return {GameplayTagContainer{
          read_list<std::string_view>(c, [&] { return c.read_string_view(); })}};
    // A size of zero means no id follows and net_id stays empty; otherwise the type name is read
    // into a local first, fixing the two string reads in stream order, and the size is kept as
    // read.
    case K::UniqueNetIdRepl: {
      UniqueNetIdRepl id;
      std::uint32_t size = c.read_u32();
      if (size != 0) {
        std::string_view type_name = c.read_string_view();
        id.net_id = UniqueNetIdRepl::NetId{size, type_name, c.read_string_view()};
      }
      return {arena.make(id)};
    }
    // Reads no bytes; the value carries nothing.
    case K::KeyHandleMap:
      return {KeyHandleMap{}};
    case K::RichCurveKey: {
      RichCurveKey key;
      key.interp_mode = c.read_u8();
      key.tangent_mode = c.read_u8();
      key.tangent_weight_mode = c.read_u8();
      key.time = c.read_f32();
      key.value = c.read_f32();
      key.arrive_tangent = c.read_f32();
      key.arrive_tangent_weight = c.read_f32();
      key.leave_tangent = c.read_f32();
      key.leave_tangent_weight = c.read_f32();
      return {arena.make(key)};
    }
    case K::SkeletalMeshSamplingLODBuiltData: {
      SkeletalMeshSamplingLODBuiltData data;
      data.weights = read_list<float>(c, [&] { return c.read_f32(); });
      data.aliases = read_list<std::int32_t>(c, [&] { return c.read_i32(); });
      data.total_weight = c.read_f32();
      return {arena.make(data)};
    }
    // The leading u32 must be nonzero, or reading stops with a SaveReadError; e.g. bytes 01 00 00
    // 00 followed by a float give that float.
    case K::PerPlatformFloat: {
      if (c.read_u32() == 0) {
        throw SaveReadError::other("PerPlatformFloat without the cooked flag is not supported");
      }
      return {PerPlatformFloat{c.read_f32()}};
    }
    case K::Struct:
      return {read_properties(c)};
    // Raw leaves the switch for the throw below; every other case returns or throws first.
    case K::Raw:
      break;
  }
  throw std::logic_error("a raw struct is kept as bytes, never decoded");
}

}  // namespace stockrill
