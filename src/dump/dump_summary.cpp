#include "dump/dump_summary.hpp"

#include <cstdint>
#include <map>
#include <vector>

#include "dump/dump_json.hpp"
#include "dump/type_text.hpp"
#include "format/overloaded.hpp"
#include "reader/property.hpp"
#include "reader/read_save.hpp"
#include "reader/stored_tag.hpp"

namespace stockrill {
namespace {

struct TypeCounts {
  std::uint64_t decoded = 0;
  std::uint64_t decoded_bytes = 0;
  std::uint64_t raw = 0;
  std::uint64_t raw_bytes = 0;
};

struct RawFinding {
  std::string path;
  std::string type;
  std::uint32_t size;
  std::string_view reason;
  std::uint64_t offset;
};

struct MismatchFinding {
  std::string path;
  std::string type;
  std::uint32_t size;
  std::uint32_t value_size;
};

// Walks every property of a save, nested lists included, in file order.
class SummaryWalk {
 public:
  explicit SummaryWalk(const Save& save) : tags_(save) {}

  // Paths name a root property by its position, properties[3]; a nested one by
  // its name, .Foo (.Foo[2] for array index 2); the way into a value is .value,
  // then [i] for an element and [i].key or [i].value for a map entry.
  void list(const Properties& properties, const std::string& path) {
    for (std::size_t i = 0; i < properties.size(); ++i) {
      const PropertyEntry& entry = properties[i];
      std::string entry_path = path;
      if (path.empty()) {
        entry_path = "properties[" + std::to_string(i) + "]";
      } else {
        entry_path += "." + std::string(entry.key.name());
        if (entry.key.index != 0) entry_path += "[" + std::to_string(entry.key.index) + "]";
      }
      property(entry, entry_path);
    }
  }

  std::map<std::string_view, TypeCounts> counts;
  std::vector<RawFinding> raw;
  std::vector<MismatchFinding> mismatches;

 private:
  void property(const PropertyEntry& entry, const std::string& path) {
    const StoredTag stored = tags_.read(entry);
    TypeCounts& type = counts[type_name(stored.tag.data)];
    if (stored.value_size != stored.tag.size) {
      mismatches.push_back({path, type_text(stored.tag.data), stored.tag.size, stored.value_size});
    }
    if (const auto* r = std::get_if<prop::Raw>(&entry.value.value)) {
      ++type.raw;
      type.raw_bytes += r->value->bytes.size();
      raw.push_back({path, type_text(stored.tag.data),
                     static_cast<std::uint32_t>(r->value->bytes.size()), r->value->reason,
                     r->value->offset});
      return;
    }
    ++type.decoded;
    type.decoded_bytes += stored.tag.size;
    nested(entry.value, path + ".value");
  }

  void nested(const Property& value, const std::string& path) {
    std::visit(Overloaded{
                   [&](const prop::Struct& s) { struct_value(*s.value, path); },
                   [&](const prop::Array& a) { elements(*a.value, path, ""); },
                   [&](const prop::Set& s) { elements(*s.value, path, ""); },
                   [&](const prop::Map& m) {
                     elements(m.value->keys, path, ".key");
                     elements(m.value->values, path, ".value");
                   },
                   [](const auto&) {},
               },
               value.value);
  }

  void elements(const ValueVec& vec, const std::string& path, std::string_view column) {
    const auto* structs = std::get_if<vec::Struct>(&vec.value);
    if (structs == nullptr) return;
    for (std::size_t i = 0; i < structs->value.size(); ++i) {
      struct_value(structs->value[i], path + "[" + std::to_string(i) + "]" + std::string(column));
    }
  }

  void struct_value(const StructValue& value, const std::string& path) {
    if (const auto* properties = std::get_if<Properties>(&value.value)) list(*properties, path);
  }

  StoredTagReader tags_;
};

}  // namespace

std::string write_dump_summary(const Save& save, JsonStyle style) {
  SummaryWalk walk(save);
  walk.list(save.properties, "");

  std::string out;
  JsonWriter json(out, style);
  json.begin_object();
  json.key("format");
  json.integer(kDumpFormat);
  json.key("types");
  json.begin_array();
  for (const auto& [name, counts] : walk.counts) {
    json.begin_object();
    json.key("type");
    json.string(name);
    json.key("decoded");
    json.unsigned_integer(counts.decoded);
    json.key("decoded_bytes");
    json.unsigned_integer(counts.decoded_bytes);
    json.key("raw");
    json.unsigned_integer(counts.raw);
    json.key("raw_bytes");
    json.unsigned_integer(counts.raw_bytes);
    json.end_object();
  }
  json.end_array();
  json.key("raw");
  json.begin_array();
  for (const RawFinding& finding : walk.raw) {
    json.begin_object();
    json.key("path");
    json.string(finding.path);
    json.key("type");
    json.string(finding.type);
    json.key("size");
    json.unsigned_integer(finding.size);
    json.key("reason");
    json.string(finding.reason);
    json.key("offset");
    json.unsigned_integer(finding.offset);
    json.end_object();
  }
  json.end_array();
  json.key("size_mismatches");
  json.begin_array();
  for (const MismatchFinding& mismatch : walk.mismatches) {
    json.begin_object();
    json.key("path");
    json.string(mismatch.path);
    json.key("type");
    json.string(mismatch.type);
    json.key("size");
    json.unsigned_integer(mismatch.size);
    json.key("value_size");
    json.unsigned_integer(mismatch.value_size);
    json.end_object();
  }
  json.end_array();
  json.end_object();
  return out;
}

}  // namespace stockrill
