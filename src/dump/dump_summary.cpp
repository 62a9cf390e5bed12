/*
 * Builds the reader summary: how each property type fared, every raw value, and every size
 * mismatch. SummaryWalk descends recursively from the root list, keeping a stack of PathStep in
 * path_ that is pushed before each property or element and popped after it, so path_text always
 * describes the current position. At each property it updates the per-type counts, records a
 * mismatch when the stated and read sizes differ, and records a raw finding or descends into the
 * value. It descends only into struct values that hold property lists, whether they appear
 * directly or inside arrays, sets and maps. write_dump_summary finishes the whole walk first and
 * then writes three arrays from the collected results.
 */
#include "dump/dump_summary.hpp"

#include <cstdint>
#include <map>
#include <vector>

#include "dump/dump_json.hpp"
#include "dump/summary_path.hpp"
#include "dump/type_text.hpp"
#include "format/overloaded.hpp"
#include "reader/property.hpp"
#include "reader/read_save.hpp"
#include "reader/stored_tag.hpp"

namespace stockrill {
namespace {

// Per type: decoded_bytes adds up the sizes stated by the tags of decoded values, and raw_bytes
// adds up the lengths of the bytes kept for raw values.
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
  // Held as a view, not a copy, so whatever it views must outlive the finding.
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

  void list(const Properties& properties) {
    // path_ is empty only on the top-level call. Root steps therefore record the list position,
    // while nested steps record the property name and index. For example, a member Foo of the
    // struct in the third root property becomes "properties[2].value.Foo".
    const bool root = path_.empty();
    tags_.each_tag(properties, [&](std::size_t i, const StoredTag& stored) {
      const PropertyEntry& entry = properties[i];
      if (root) {
        path_.push_back({PathStep::Kind::Root, i});
      } else {
        path_.push_back({PathStep::Kind::Name, entry.key.index, entry.key.name()});
      }
      property(entry, stored);
      path_.pop_back();
    });
  }

  std::map<std::string_view, TypeCounts> counts;
  std::vector<RawFinding> raw;
  std::vector<MismatchFinding> mismatches;

 private:
  void property(const PropertyEntry& entry, const StoredTag& stored) {
    // operator[] inserts zeroed counts the first time a type is seen.
    TypeCounts& type = counts[type_name(stored.tag.data)];
    // Checked before the raw test, so a raw property can also appear among the mismatches.
    if (stored.value_size != stored.tag.size) {
      mismatches.push_back(
          {path_text(path_), type_text(stored.tag.data), stored.tag.size, stored.value_size});
    }
    if (const auto* r = std::get_if<prop::Raw>(&entry.value.value)) {
      ++type.raw;
      type.raw_bytes += r->value->bytes.size();
      // The length of the kept bytes is narrowed to uint32 to match the size field.
      raw.push_back({path_text(path_), type_text(stored.tag.data),
                     static_cast<std::uint32_t>(r->value->bytes.size()), r->value->reason,
                     r->value->offset});
      return;
    }
    ++type.decoded;
    type.decoded_bytes += stored.tag.size;
    // The Value step puts ".value" between a property and the members nested under it.
    path_.push_back({PathStep::Kind::Value});
    nested(entry.value);
    path_.pop_back();
  }

  void nested(const Property& value) {
    std::visit(Overloaded{
                   [&](const prop::Struct& s) { struct_value(*s.value); },
                   [&](const prop::Array& a) { elements(*a.value, ""); },
                   [&](const prop::Set& s) { elements(*s.value, ""); },
                   [&](const prop::Map& m) {
                     // Keys are walked before values, and each step adds its column after the
                     // index, as in "[0].key" and "[0].value".
                     elements(m.value->keys, ".key");
                     elements(m.value->values, ".value");
                   },
                   [](const auto&) {},
               },
               value.value);
  }

  void elements(const ValueVec& vec, std::string_view column) {
    const auto* structs = std::get_if<vec::Struct>(&vec.value);
    // Runs of anything other than structs cannot hold properties, so they are skipped.
    if (structs == nullptr) return;
    for (std::size_t i = 0; i < structs->value.size(); ++i) {
      path_.push_back({PathStep::Kind::Element, i, column});
      struct_value(structs->value[i]);
      path_.pop_back();
    }
  }

  void struct_value(const StructValue& value) {
    // Fixed-layout structs such as vectors end the walk; only property lists continue it.
    if (const auto* properties = std::get_if<Properties>(&value.value)) list(*properties);
  }

  // The steps to the property being walked.
  std::vector<PathStep> path_;
  StoredTagReader tags_;
};

}  // namespace

void write_dump_summary(TextSink& out, const Save& save, JsonStyle style) {
  SummaryWalk walk(save);
  // The walk is finished before any JSON is written.
  walk.list(save.properties);

  JsonWriter json(out, style);
  json.begin_object();
  json.member("format", kDumpFormat);
  json.key("types");
  json.begin_array();
  // std::map iterates in key order, so types appear sorted by name.
  for (const auto& [name, counts] : walk.counts) {
    json.begin_object();
    json.member("type", name);
    json.member("decoded", counts.decoded);
    json.member("decoded_bytes", counts.decoded_bytes);
    json.member("raw", counts.raw);
    json.member("raw_bytes", counts.raw_bytes);
    json.end_object();
  }
  json.end_array();
  json.key("raw");
  json.begin_array();
  for (const RawFinding& finding : walk.raw) {
    json.begin_object();
    json.member("path", finding.path);
    json.member("type", finding.type);
    json.member("size", finding.size);
    json.member("reason", finding.reason);
    json.member("offset", finding.offset);
    json.end_object();
  }
  json.end_array();
  json.key("size_mismatches");
  json.begin_array();
  for (const MismatchFinding& mismatch : walk.mismatches) {
    json.begin_object();
    json.member("path", mismatch.path);
    json.member("type", mismatch.type);
    json.member("size", mismatch.size);
    json.member("value_size", mismatch.value_size);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

std::string write_dump_summary(const Save& save, JsonStyle style) {
  return whole_text([&](TextSink& out) { write_dump_summary(out, save, style); });
}

}  // namespace stockrill
