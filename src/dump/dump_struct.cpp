/*
 * Writes the struct values of the dump document. struct_value dispatches on the kind of struct
 * with std::visit: fixed-layout structs become small objects with one member per field, Ref<>
 * alternatives are dereferenced first, and the Properties alternative goes back into properties()
 * in dump_json.cpp. That call is the recursion that handles nested property lists. The helpers
 * vector, vector2d, ticks, trailing_string and soft_object_path are shared with the text and
 * element writers, so a change to their output changes every place that uses them.
 */
#include "dump/dump_writer.hpp"
#include "dump/type_text.hpp"
#include "format/overloaded.hpp"

namespace stockrill {

// Used for Vector structs and for the min and max corners of Box.
void DumpWriter::vector(const Vector& v) {
  json_.begin_object();
  json_.member("x", v.x);
  json_.member("y", v.y);
  json_.member("z", v.z);
  json_.end_object();
}

void DumpWriter::vector2d(const Vector2D& v) {
  json_.begin_object();
  json_.member("x", v.x);
  json_.member("y", v.y);
  json_.end_object();
}

void DumpWriter::struct_value(const StructValue& value) {
  std::visit(Overloaded{
                 [&](const FGuid& g) { json_.string(guid_text(g)); },
                 [&](const DateTime& d) { ticks(d.ticks); },
                 [&](const Timespan& t) { ticks(t.ticks); },
                 [&](const Vector2D& v) { vector2d(v); },
                 [&](const Ref<Vector>& v) { vector(*v); },
                 [&](const Ref<Vector4>& v) {
                   json_.begin_object();
                   json_.member("x", v->x);
                   json_.member("y", v->y);
                   json_.member("z", v->z);
                   json_.member("w", v->w);
                   json_.end_object();
                 },
                 [&](const IntVector& v) {
                   json_.begin_object();
                   json_.member("x", v.x);
                   json_.member("y", v.y);
                   json_.member("z", v.z);
                   json_.end_object();
                 },
                 [&](const Ref<Box>& b) {
                   json_.begin_object();
                   json_.key("min");
                   vector(b->min);
                   json_.key("max");
                   vector(b->max);
                   // is_valid is written next to the corners whatever their values are.
                   json_.member("is_valid", b->is_valid);
                   json_.end_object();
                 },
                 [&](const Ref<Box2D>& b) {
                   json_.begin_object();
                   json_.key("min");
                   vector2d(b->min);
                   json_.key("max");
                   vector2d(b->max);
                   json_.member("is_valid", b->is_valid);
                   json_.end_object();
                 },
                 [&](const IntPoint& p) {
                   json_.begin_object();
                   json_.member("x", p.x);
                   json_.member("y", p.y);
                   json_.end_object();
                 },
                 [&](const Ref<Quat>& q) {
                   json_.begin_object();
                   json_.member("x", q->x);
                   json_.member("y", q->y);
                   json_.member("z", q->z);
                   json_.member("w", q->w);
                   json_.end_object();
                 },
                 [&](const Ref<Rotator>& r) {
                   json_.begin_object();
                   json_.member("pitch", r->pitch);
                   json_.member("yaw", r->yaw);
                   json_.member("roll", r->roll);
                   json_.end_object();
                 },
                 [&](const LinearColor& c) {
                   json_.begin_object();
                   json_.member("r", c.r);
                   json_.member("g", c.g);
                   json_.member("b", c.b);
                   json_.member("a", c.a);
                   json_.end_object();
                 },
                 [&](const Color& c) {
                   json_.begin_object();
                   json_.key("channels");
                   // The channels are wrapped in a List and written as an array of numbers in
                   // stored order, not as named members.
                   array(List<std::uint8_t>(c.channels), [&](std::uint8_t x) { json_.value(x); });
                   json_.end_object();
                 },
                 [&](const Ref<SoftObjectPath>& p) { soft_object_path(*p); },
                 [&](const Ref<SoftClassPath>& p) { soft_object_path(p->path); },
                 [&](const GameplayTagContainer& g) {
                   json_.begin_object();
                   json_.key("tags");
                   strings(g.tags);
                   json_.end_object();
                 },
                 [&](const Ref<UniqueNetIdRepl>& u) {
                   json_.begin_object();
                   json_.key("net_id");
                   // net_id is optional, so the "net_id" key is always present and holds null when
                   // it is absent.
                   if (u->net_id) {
                     json_.begin_object();
                     json_.member("size", u->net_id->size);
                     json_.member("type_name", u->net_id->type_name);
                     json_.member("contents", u->net_id->contents);
                     json_.end_object();
                   } else {
                     json_.null();
                   }
                   json_.end_object();
                 },
                 [&](const KeyHandleMap&) {
                   // KeyHandleMap contributes no members, so it is always written as {}.
                   json_.begin_object();
                   json_.end_object();
                 },
                 [&](const Ref<RichCurveKey>& k) {
                   json_.begin_object();
                   json_.member("interp_mode", k->interp_mode);
                   json_.member("tangent_mode", k->tangent_mode);
                   json_.member("tangent_weight_mode", k->tangent_weight_mode);
                   json_.member("time", k->time);
                   json_.member("value", k->value);
                   json_.member("arrive_tangent", k->arrive_tangent);
                   json_.member("arrive_tangent_weight", k->arrive_tangent_weight);
                   json_.member("leave_tangent", k->leave_tangent);
                   json_.member("leave_tangent_weight", k->leave_tangent_weight);
                   json_.end_object();
                 },
                 [&](const Ref<SkeletalMeshSamplingLODBuiltData>& d) {
                   json_.begin_object();
                   json_.key("weights");
                   array(d->weights, [&](float x) { json_.value(x); });
                   json_.key("aliases");
                   array(d->aliases, [&](std::int32_t x) { json_.value(x); });
                   json_.member("total_weight", d->total_weight);
                   json_.end_object();
                 },
                 [&](const PerPlatformFloat& f) {
                   json_.begin_object();
                   json_.member("value", f.value);
                   json_.end_object();
                 },
                 [&](const Properties& list) { properties(list); },
             },
             value.value);
}

void DumpWriter::ticks(std::int64_t value) {
  json_.begin_object();
  // The raw tick count is written unconverted.
  json_.member("ticks", value);
  json_.end_object();
}

// A string together with the bytes that followed it in the file, the latter as base64 under
// "trailing".
void DumpWriter::trailing_string(const TrailingString& s) {
  json_.begin_object();
  json_.member("text", s.value);
  json_.key("trailing");
  bytes(s.trailing);
  json_.end_object();
}

void DumpWriter::soft_object_path(const SoftObjectPath& path) {
  // The object is opened outside the visit so that both layouts share the braces: Older writes two
  // plain strings, while Newer nests sub_path as a trailing-string object.
  json_.begin_object();
  std::visit(Overloaded{
                 [&](const SoftObjectPath::Older& p) {
                   json_.member("asset_path_name", p.asset_path_name);
                   json_.member("sub_path", p.sub_path);
                 },
                 [&](const SoftObjectPath::Newer& p) {
                   json_.member("package_name", p.package_name);
                   json_.member("asset_name", p.asset_name);
                   json_.key("sub_path");
                   trailing_string(p.sub_path);
                 },
             },
             path.value);
  json_.end_object();
}

}  // namespace stockrill
