/*
 * Writes the top-level dump document, together with its properties, containers and delegates,
 * through DumpWriter's JsonWriter. document() emits the format version, the header, the save-game
 * type, the root property list and the trailing bytes in that order. properties() walks a list
 * with StoredTagReader::each_tag, which hands back each entry's index along with its stored tag,
 * and property() writes either the decoded value or the raw fallback. Values are dispatched with
 * std::visit: property_value picks a case per property kind, and array, set and map runs go
 * element by element through vec_element into the element overloads. Struct and text values go to
 * the writers in dump_struct.cpp and dump_text.cpp, which call back into these methods for nested
 * lists.
 */
#include "dump/dump_json.hpp"

#include "dump/dump_writer.hpp"
#include "dump/type_text.hpp"
#include "format/base64.hpp"
#include "format/overloaded.hpp"

namespace stockrill {

void DumpWriter::document() {
  json_.begin_object();
  json_.member("format", kDumpFormat);
  json_.key("header");
  header(save_.header);
  json_.member("save_game_type", save_.save_game_type);
  json_.key("properties");
  properties(save_.properties);
  json_.key("extra");
  // The bytes that follow the root property list, written as base64 text.
  bytes(save_.extra);
  json_.end_object();
}

void DumpWriter::header(const SaveHeader& header) {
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
  // custom_versions is optional, so the "custom_versions" key is always present and holds null
  // when the header has none.
  if (header.custom_versions) {
    json_.begin_object();
    json_.member("format", header.custom_versions->format);
    json_.key("versions");
    json_.begin_object();
    for (const CustomVersion& version : header.custom_versions->versions) {
      // Each custom version becomes a member keyed by its GUID text, so the object maps GUID text
      // to version number.
      json_.member(guid_text(version.key), version.version);
    }
    json_.end_object();
    json_.end_object();
  } else {
    json_.null();
  }
  json_.end_object();
}

void DumpWriter::properties(const Properties& list) {
  json_.begin_array();
  // each_tag yields an index into list together with the stored tag for that entry, and list[i]
  // pairs the entry with its tag.
  tags_.each_tag(list, [&](std::size_t i, const StoredTag& stored) { property(list[i], stored); });
  json_.end_array();
}

void DumpWriter::property(const PropertyEntry& entry, const StoredTag& stored) {
  json_.begin_object();
  json_.member("name", entry.key.name());
  json_.member("index", entry.key.index);
  // "guid" is left out entirely, rather than written as null, when the tag carries no id.
  if (stored.tag.id) {
    json_.member("guid", guid_text(*stored.tag.id));
  }
  json_.member("type", type_text(stored.tag.data));
  // "size" is the size the tag states and "value_size" is what reading the value actually took;
  // the two can differ, which is what the summary reports as a mismatch.
  json_.member("size", stored.tag.size);
  json_.member("value_size", stored.value_size);
  // Each property object carries exactly one of "raw" or "value"; that is why the Raw case in
  // property_value writes nothing.
  if (const auto* raw = std::get_if<prop::Raw>(&entry.value.value)) {
    json_.key("raw");
    raw_value(*raw->value);
  } else {
    json_.key("value");
    property_value(entry.value);
  }
  json_.end_object();
}

void DumpWriter::raw_value(const RawValue& raw) {
  json_.begin_object();
  json_.key("bytes");
  bytes(raw.bytes);
  json_.member("reason", raw.reason);
  json_.member("offset", raw.offset);
  json_.end_object();
}

void DumpWriter::property_value(const Property& property) {
  // The generic lambda at the end catches every kind not listed (read through number.value).
  // Non-template overloads beat it for the listed kinds, so a new kind without its own case falls
  // into it and needs a .value that JsonWriter::value accepts.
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

// Base64 of the span written as one JSON string; an empty span gives "".
void DumpWriter::bytes(List<std::uint8_t> data) {
  std::string text;
  append_base64(data.span(), text);
  json_.string(text);
}

// The elements of an array or a set, in file order.
void DumpWriter::value_vec(const ValueVec& vec) {
  json_.begin_array();
  const std::size_t count = vec_size(vec);
  for (std::size_t i = 0; i < count; ++i) vec_element(vec, i);
  json_.end_array();
}

// A map's entries as {"key", "value"} objects, in file order.
void DumpWriter::map(const MapValue& map) {
  json_.begin_array();
  // Keys and values are parallel runs: the count comes from keys, and values is read with the same
  // index, so values must be at least as long as keys.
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

std::size_t DumpWriter::vec_size(const ValueVec& vec) {
  // A ValueVec is a variant of runs, each holding its elements in .value; the size is that of
  // whichever run is active.
  return std::visit([](const auto& run) { return run.value.size(); }, vec.value);
}

void DumpWriter::vec_element(const ValueVec& vec, std::size_t i) {
  // The element overload is picked by the run's element type: arithmetic types go to the template,
  // while bools, strings, soft paths, texts and structs go to their own overloads.
  std::visit([&](const auto& run) { element(run.value[i]); }, vec.value);
}

void DumpWriter::element(BoolElement b) {
  json_.boolean(b.value);
}

void DumpWriter::element(std::string_view s) {
  json_.string(s);
}

void DumpWriter::element(const SoftObjectPath& path) {
  soft_object_path(path);
}

void DumpWriter::element(const Text& t) {
  text(t);
}

void DumpWriter::element(const StructValue& value) {
  struct_value(value);
}

void DumpWriter::strings(List<std::string_view> texts) {
  array(texts, [&](std::string_view s) { json_.string(s); });
}

void DumpWriter::field_path(const FieldPath& path) {
  json_.begin_object();
  json_.key("path");
  strings(path.path);
  json_.member("owner", path.owner);
  json_.end_object();
}

void DumpWriter::delegate(const Delegate& d) {
  json_.begin_object();
  json_.member("object", d.object);
  json_.member("function_name", d.function_name);
  json_.end_object();
}

void DumpWriter::delegates(List<Delegate> list) {
  array(list, [&](const Delegate& d) { delegate(d); });
}

void write_dump(TextSink& out, const Save& save, JsonStyle style) {
  // A fresh writer is used for each document; its StoredTagReader is built from the same save.
  DumpWriter(save, out, style).document();
}

std::string write_dump(const Save& save, JsonStyle style) {
  // whole_text gathers everything written to the sink and returns it as one string.
  return whole_text([&](TextSink& out) { write_dump(out, save, style); });
}

}  // namespace stockrill
