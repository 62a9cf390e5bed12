/*
 * Writes text values and the format values inside them. text() wraps a "history" object that
 * carries a "type" discriminator plus that history kind's fields. ArgumentFormat recurses into
 * text() for its format and into format_value for each argument, so texts can nest to any depth.
 * format_value is a template over the value type so that argument values and AsNumber source
 * values share it; a value type needs nested Int, UInt, Float, Double and Gender alternatives and
 * a Ref<Text> case.
 */
#include "dump/dump_writer.hpp"
#include "format/overloaded.hpp"

namespace stockrill {

template <class Value>
void DumpWriter::format_value(const Value& value) {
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
                   // Converted to double before writing, so Float values go through the same
                   // JsonWriter path as Double.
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

void DumpWriter::text(const Text& t) {
  json_.begin_object();
  json_.member("flags", t.flags);
  json_.key("history");
  // Each visitor case writes only members, so the two end_object calls at the bottom close the
  // history object first and then the text object.
  json_.begin_object();
  std::visit(Overloaded{
                 [&](const history::None& h) {
                   json_.member("type", "None");
                   json_.member("culture_invariant_string", h.culture_invariant_string);
                 },
                 [&](const Ref<history::Base>& h) {
                   json_.member("type", "Base");
                   json_.key("namespace");
                   // The namespace is a trailing string: its text plus whatever bytes followed it.
                   trailing_string(h->namespace_);
                   json_.member("key", h->key);
                   json_.member("source_string", h->source_string);
                 },
                 [&](const history::ArgumentFormat& h) {
                   json_.member("type", "ArgumentFormat");
                   json_.key("format");
                   // The format is itself a Text, so this recurses with no depth limit.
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
                   // format_options is optional, so the key is always present and holds null when
                   // the options are absent.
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
                   // target_culture comes after the options object, inside the same history
                   // object.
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

}  // namespace stockrill
