#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "format/json_writer.hpp"
#include "format/text_sink.hpp"
#include "reader/property.hpp"
#include "reader/read_save.hpp"
#include "reader/stored_tag.hpp"

namespace stockrill {

// Writes the dump document of one save (dump_json.hpp), one writer per kind of value: the
// document, properties and containers in dump_json.cpp, struct values in dump_struct.cpp, texts
// in dump_text.cpp.
class DumpWriter {
 public:
  DumpWriter(const Save& save, TextSink& out, JsonStyle style)
      : save_(save), json_(out, style, 0, NonFiniteNumbers::Text), tags_(save) {}

  void document();

 private:
  // dump_json.cpp
  void header(const SaveHeader& header);
  void properties(const Properties& list);
  void property(const PropertyEntry& entry, const StoredTag& stored);
  void raw_value(const RawValue& raw);
  void property_value(const Property& property);
  void bytes(List<std::uint8_t> data);
  void value_vec(const ValueVec& vec);
  void map(const MapValue& map);
  static std::size_t vec_size(const ValueVec& vec);
  void vec_element(const ValueVec& vec, std::size_t i);
  // One element of a run, by its C++ type (reader/element_kinds.hpp).
  template <class Number>
    requires std::is_arithmetic_v<Number>
  void element(Number n) {
    json_.value(n);
  }
  void element(BoolElement b);
  void element(std::string_view s);
  void element(const SoftObjectPath& path);
  void element(const Text& t);
  void element(const StructValue& value);
  void strings(List<std::string_view> texts);
  void field_path(const FieldPath& path);
  void delegate(const Delegate& d);
  void delegates(List<Delegate> list);

  // dump_struct.cpp
  void vector(const Vector& v);
  void vector2d(const Vector2D& v);
  void struct_value(const StructValue& value);
  void ticks(std::int64_t value);
  void trailing_string(const TrailingString& s);
  void soft_object_path(const SoftObjectPath& path);

  // dump_text.cpp
  template <class Value>
  void format_value(const Value& value);
  void text(const Text& t);

  template <class T, class Write>
  void array(List<T> elements, Write write) {
    json_.begin_array();
    for (const T& element : elements) write(element);
    json_.end_array();
  }

  const Save& save_;
  JsonWriter json_;
  StoredTagReader tags_;
};

}  // namespace stockrill
