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

// One step of a path to a property: a root property's position, a nested property's name and
// array index, the way into a property's value, or an element of an array, set or map column.
struct PathStep {
  enum class Kind { Root, Name, Value, Element };
  Kind kind;
  std::uint64_t number = 0;  // Root, Element: the position; Name: the array index
  std::string_view text{};   // Name: the name; Element: "", ".key" or ".value"
};

// Bounds on a path's text, so that a finding costs a bounded text however deep and long-named
// its ancestors are: a longer name is cut, and the middle of a deeper path is left out.
constexpr std::size_t kPathNameBytes = 64;
constexpr std::size_t kPathHeadSteps = 8;
constexpr std::size_t kPathTailSteps = 16;

void append_step(const PathStep& step, std::string& out) {
  switch (step.kind) {
    case PathStep::Kind::Root:
      out += "properties[" + std::to_string(step.number) + "]";
      return;
    case PathStep::Kind::Name: {
      out += '.';
      std::size_t length = step.text.size();
      if (length > kPathNameBytes) {
        // Cut at the start of a UTF-8 sequence.
        length = kPathNameBytes;
        while (length > 0 && (static_cast<unsigned char>(step.text[length]) & 0xC0) == 0x80) {
          --length;
        }
      }
      out += step.text.substr(0, length);
      if (length < step.text.size()) out += "\u2026";
      if (step.number != 0) out += "[" + std::to_string(step.number) + "]";
      return;
    }
    case PathStep::Kind::Value:
      out += ".value";
      return;
    case PathStep::Kind::Element:
      out += "[" + std::to_string(step.number) + "]";
      out += step.text;
      return;
  }
}

// Paths name a root property by its position, properties[3]; a nested one by its name, .Foo
// (.Foo[2] for array index 2); the way into a value is .value, then [i] for an element and
// [i].key or [i].value for a map entry. A name longer than 64 bytes is cut, ending in "…";
// a path of more than 24 steps keeps its first 8 and last 16, with ".…" between them.
std::string path_text(const std::vector<PathStep>& steps) {
  std::string out;
  const bool elided = steps.size() > kPathHeadSteps + kPathTailSteps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (elided && i == kPathHeadSteps) {
      out += ".\u2026";
      i = steps.size() - kPathTailSteps;
    }
    append_step(steps[i], out);
  }
  return out;
}

// Walks every property of a save, nested lists included, in file order.
class SummaryWalk {
 public:
  explicit SummaryWalk(const Save& save) : tags_(save) {}

  void list(const Properties& properties) {
    for (std::size_t i = 0; i < properties.size(); ++i) {
      const PropertyEntry& entry = properties[i];
      if (path_.empty()) {
        path_.push_back({PathStep::Kind::Root, i});
      } else {
        path_.push_back({PathStep::Kind::Name, entry.key.index, entry.key.name()});
      }
      property(entry);
      path_.pop_back();
    }
  }

  std::map<std::string_view, TypeCounts> counts;
  std::vector<RawFinding> raw;
  std::vector<MismatchFinding> mismatches;

 private:
  void property(const PropertyEntry& entry) {
    const StoredTag stored = tags_.read(entry);
    TypeCounts& type = counts[type_name(stored.tag.data)];
    if (stored.value_size != stored.tag.size) {
      mismatches.push_back(
          {path_text(path_), type_text(stored.tag.data), stored.tag.size, stored.value_size});
    }
    if (const auto* r = std::get_if<prop::Raw>(&entry.value.value)) {
      ++type.raw;
      type.raw_bytes += r->value->bytes.size();
      raw.push_back({path_text(path_), type_text(stored.tag.data),
                     static_cast<std::uint32_t>(r->value->bytes.size()), r->value->reason,
                     r->value->offset});
      return;
    }
    ++type.decoded;
    type.decoded_bytes += stored.tag.size;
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
                     elements(m.value->keys, ".key");
                     elements(m.value->values, ".value");
                   },
                   [](const auto&) {},
               },
               value.value);
  }

  void elements(const ValueVec& vec, std::string_view column) {
    const auto* structs = std::get_if<vec::Struct>(&vec.value);
    if (structs == nullptr) return;
    for (std::size_t i = 0; i < structs->value.size(); ++i) {
      path_.push_back({PathStep::Kind::Element, i, column});
      struct_value(structs->value[i]);
      path_.pop_back();
    }
  }

  void struct_value(const StructValue& value) {
    if (const auto* properties = std::get_if<Properties>(&value.value)) list(*properties);
  }

  // The steps to the property being walked.
  std::vector<PathStep> path_;
  StoredTagReader tags_;
};

}  // namespace

std::string write_dump_summary(const Save& save, JsonStyle style) {
  SummaryWalk walk(save);
  walk.list(save.properties);

  std::string out;
  JsonWriter json(out, style);
  json.begin_object();
  json.member("format", kDumpFormat);
  json.key("types");
  json.begin_array();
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
  return out;
}

}  // namespace stockrill
