#include "dump/dump_json.hpp"

#include "dump/type_text.hpp"
#include "format/base64.hpp"
#include "format/overloaded.hpp"
#include "reader/property.hpp"
#include "reader/read_save.hpp"
#include "reader/stored_tag.hpp"

namespace stockrill {
namespace {

class DumpWriter {
 public:
  DumpWriter(const Save& save, std::string& out, JsonStyle style)
      : save_(save), json_(out, style, 0, NonFiniteNumbers::Text), tags_(save) {}

  void document() {
    json_.begin_object();
    json_.member("format", kDumpFormat);
    json_.key("header");
    header(save_.header);
    json_.member("save_game_type", save_.save_game_type);
    json_.key("properties");
    properties(save_.properties);
    json_.key("extra");
    bytes(save_.extra);
    json_.end_object();
  }

 private:
  void header(const SaveHeader& header) {
    json_.begin_object();
    json_.member("magic", header.magic);
    json_.member("save_game_version", header.save_game_version);
    json_.key("package_version");
    json_.begin_object();
    json_.member("ue4", header.package_version.ue4);
    json_.member("ue5", header.package_version.ue5);
    json_.end_object();
    const EngineVersion& engine = header.engine_version;
    json_.key("engine_version");
    json_.begin_object();
    json_.member("major", engine.major);
    json_.member("minor", engine.minor);
    json_.member("patch", engine.patch);
    json_.member("changelist", engine.changelist);
    json_.member("branch", engine.branch);
    json_.end_object();
    json_.key("custom_versions");
    if (header.custom_versions) {
      json_.begin_object();
      json_.member("format", header.custom_versions->format);
      json_.key("versions");
      json_.begin_object();
      for (const CustomVersion& version : header.custom_versions->versions) {
        json_.member(guid_text(version.key), version.version);
      }
      json_.end_object();
      json_.end_object();
    } else {
      json_.null();
    }
    json_.end_object();
  }

  void properties(const Properties& list) {
    json_.begin_array();
    for (const PropertyEntry& entry : list) property(entry);
    json_.end_array();
  }

  void property(const PropertyEntry& entry) {
    const StoredTag stored = tags_.read(entry);
    json_.begin_object();
    json_.member("name", entry.key.name());
    json_.member("index", entry.key.index);
    if (stored.tag.id) {
      json_.member("guid", guid_text(*stored.tag.id));
    }
    json_.member("type", type_text(stored.tag.data));
    json_.member("size", stored.tag.size);
    json_.member("value_size", stored.value_size);
    if (const auto* raw = std::get_if<prop::Raw>(&entry.value.value)) {
      json_.key("raw");
      raw_value(*raw->value);
    } else {
      json_.key("value");
      property_value(entry.value);
    }
    json_.end_object();
  }

  void raw_value(const RawValue& raw) {
    json_.begin_object();
    json_.key("bytes");
    bytes(raw.bytes);
    json_.member("reason", raw.reason);
    json_.member("offset", raw.offset);
    json_.end_object();
  }

  void property_value(const Property& property) {
    std::visit(Overloaded{
                   [&](const prop::Bool& b) { json_.boolean(b.value); },
                   [&](const prop::Byte& b) { json_.unsigned_integer(b.value); },
                   [&](const prop::Float& f) { json_.value(f.value); },
                   [&](const prop::Double& d) { json_.value(d.value); },
                   [&](const prop::ByteLabel& s) { json_.string(s.value); },
                   [&](const prop::Enum& s) { json_.string(s.value); },
                   [&](const prop::Str& s) { json_.string(s.value); },
                   [&](const prop::Name& s) { json_.string(s.value); },
                   [&](const prop::Object& s) { json_.string(s.value); },
                   [&](const prop::FieldPath& f) { field_path(*f.value); },
                   [&](const prop::SoftObject& s) { soft_object_path(*s.value); },
                   [&](const prop::Text& t) { text(*t.value); },
                   [&](const prop::Delegate& d) { delegate(*d.value); },
                   [&](const prop::MulticastDelegate& d) { delegates(d.value); },
                   [&](const prop::MulticastInlineDelegate& d) { delegates(d.value); },
                   [&](const prop::MulticastSparseDelegate& d) { delegates(d.value); },
                   [&](const prop::Set& s) { value_vec(*s.value); },
                   [&](const prop::Array& a) { value_vec(*a.value); },
                   [&](const prop::Map& m) { map(*m.value); },
                   [&](const prop::Struct& s) { struct_value(*s.value); },
                   [&](const prop::Raw&) {},  // written by property()
                   [&](const auto& number) { json_.value(number.value); },
               },
               property.value);
  }

  void bytes(List<std::uint8_t> data) {
    std::string text;
    append_base64(data.span(), text);
    json_.string(text);
  }

  template <class T, class Write>
  void array(List<T> elements, Write write) {
    json_.begin_array();
    for (const T& element : elements) write(element);
    json_.end_array();
  }

  // The elements of an array or a set, in file order.
  void value_vec(const ValueVec& vec) {
    json_.begin_array();
    const std::size_t count = vec_size(vec);
    for (std::size_t i = 0; i < count; ++i) vec_element(vec, i);
    json_.end_array();
  }

  // A map's entries as {"key", "value"} objects, in file order.
  void map(const MapValue& map) {
    json_.begin_array();
    const std::size_t count = vec_size(map.keys);
    for (std::size_t i = 0; i < count; ++i) {
      json_.begin_object();
      json_.key("key");
      vec_element(map.keys, i);
      json_.key("value");
      vec_element(map.values, i);
      json_.end_object();
    }
    json_.end_array();
  }

  static std::size_t vec_size(const ValueVec& vec) {
    return std::visit([](const auto& run) { return run.value.size(); }, vec.value);
  }

  void vec_element(const ValueVec& vec, std::size_t i) {
    std::visit(Overloaded{
                   [&](const vec::Float& f) { json_.value(f.value[i]); },
                   [&](const vec::Double& d) { json_.value(d.value[i]); },
                   [&](const vec::Bool& b) { json_.boolean(b.value[i].value); },
                   [&](const vec::ByteLabel& s) { json_.string(s.value[i]); },
                   [&](const vec::Enum& s) { json_.string(s.value[i]); },
                   [&](const vec::Str& s) { json_.string(s.value[i]); },
                   [&](const vec::Name& s) { json_.string(s.value[i]); },
                   [&](const vec::Object& s) { json_.string(s.value[i]); },
                   [&](const vec::SoftObject& s) { soft_object_path(s.value[i]); },
                   [&](const vec::Text& t) { text(t.value[i]); },
                   [&](const vec::Struct& s) { struct_value(s.value[i]); },
                   [&](const auto& numbers) { json_.value(numbers.value[i]); },
               },
               vec.value);
  }

  void strings(List<std::string_view> texts) {
    array(texts, [&](std::string_view s) { json_.string(s); });
  }

  void vector(const Vector& v) {
    json_.begin_object();
    json_.member("x", v.x);
    json_.member("y", v.y);
    json_.member("z", v.z);
    json_.end_object();
  }
  void vector2d(const Vector2D& v) {
    json_.begin_object();
    json_.member("x", v.x);
    json_.member("y", v.y);
    json_.end_object();
  }

  void struct_value(const StructValue& value) {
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

  void ticks(std::int64_t value) {
    json_.begin_object();
    json_.member("ticks", value);
    json_.end_object();
  }

  void trailing_string(const TrailingString& s) {
    json_.begin_object();
    json_.member("text", s.value);
    json_.key("trailing");
    bytes(s.trailing);
    json_.end_object();
  }

  void soft_object_path(const SoftObjectPath& path) {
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

  void field_path(const FieldPath& path) {
    json_.begin_object();
    json_.key("path");
    strings(path.path);
    json_.member("owner", path.owner);
    json_.end_object();
  }

  void delegate(const Delegate& d) {
    json_.begin_object();
    json_.member("object", d.object);
    json_.member("function_name", d.function_name);
    json_.end_object();
  }

  void delegates(List<Delegate> list) {
    array(list, [&](const Delegate& d) { delegate(d); });
  }

  template <class Value>
  void format_value(const Value& value) {
    json_.begin_object();
    std::visit(Overloaded{
                   [&](const typename Value::Int& v) {
                     json_.member("type", "Int");
                     json_.member("value", v.value);
                   },
                   [&](const typename Value::UInt& v) {
                     json_.member("type", "UInt");
                     json_.member("value", v.value);
                   },
                   [&](const typename Value::Float& v) {
                     json_.member("type", "Float");
                     json_.member("value", double{v.value});
                   },
                   [&](const typename Value::Double& v) {
                     json_.member("type", "Double");
                     json_.member("value", v.value);
                   },
                   [&](const Ref<Text>& t) {
                     json_.member("type", "Text");
                     json_.key("value");
                     text(*t);
                   },
                   [&](const typename Value::Gender& v) {
                     json_.member("type", "Gender");
                     json_.member("value", v.value);
                   },
               },
               value.value);
    json_.end_object();
  }

  void text(const Text& t) {
    json_.begin_object();
    json_.member("flags", t.flags);
    json_.key("history");
    json_.begin_object();
    std::visit(Overloaded{
                   [&](const history::None& h) {
                     json_.member("type", "None");
                     json_.member("culture_invariant_string", h.culture_invariant_string);
                   },
                   [&](const Ref<history::Base>& h) {
                     json_.member("type", "Base");
                     json_.key("namespace");
                     trailing_string(h->namespace_);
                     json_.member("key", h->key);
                     json_.member("source_string", h->source_string);
                   },
                   [&](const history::ArgumentFormat& h) {
                     json_.member("type", "ArgumentFormat");
                     json_.key("format");
                     text(*h.format);
                     json_.key("arguments");
                     array(h.arguments, [&](const FormatArgument& a) {
                       json_.begin_object();
                       json_.member("name", a.name);
                       json_.key("value");
                       format_value(a.value);
                       json_.end_object();
                     });
                   },
                   [&](const Ref<history::AsNumber>& h) {
                     json_.member("type", "AsNumber");
                     json_.key("source_value");
                     format_value(h->source_value);
                     json_.key("format_options");
                     if (h->format_options) {
                       const NumberFormattingOptions& o = *h->format_options;
                       json_.begin_object();
                       json_.member("always_sign", o.always_sign);
                       json_.member("use_grouping", o.use_grouping);
                       json_.member("rounding_mode", o.rounding_mode);
                       json_.member("minimum_integral_digits", o.minimum_integral_digits);
                       json_.member("maximum_integral_digits", o.maximum_integral_digits);
                       json_.member("minimum_fractional_digits", o.minimum_fractional_digits);
                       json_.member("maximum_fractional_digits", o.maximum_fractional_digits);
                       json_.end_object();
                     } else {
                       json_.null();
                     }
                     json_.member("target_culture", h->target_culture);
                   },
                   [&](const Ref<history::AsDate>& h) {
                     json_.member("type", "AsDate");
                     json_.member("source_date_time", h->source_date_time);
                     json_.member("date_style", h->date_style);
                     json_.member("time_zone", h->time_zone);
                     json_.member("target_culture", h->target_culture);
                   },
                   [&](const Ref<history::StringTableEntry>& h) {
                     json_.member("type", "StringTableEntry");
                     json_.member("table_id", h->table_id);
                     json_.member("key", h->key);
                   },
               },
               t.history.value);
    json_.end_object();
    json_.end_object();
  }

  const Save& save_;
  JsonWriter json_;
  StoredTagReader tags_;
};

}  // namespace

std::string write_dump(const Save& save, JsonStyle style) {
  std::string out;
  DumpWriter(save, out, style).document();
  return out;
}

}  // namespace stockrill
