#pragma once

#include <string>

#include "format/json_writer.hpp"
#include "format/text_sink.hpp"

namespace stockrill {

struct Save;

// What the reader made of a save, as one JSON document: per property type
// (nested properties included) how many values were decoded and how many kept
// raw, with the bytes their tags state; every raw value with its path, length
// and reason; and every property whose value took other than its stated size.
void write_dump_summary(TextSink& out, const Save& save, JsonStyle style);
// The same as one string.
std::string write_dump_summary(const Save& save, JsonStyle style);

}  // namespace stockrill
