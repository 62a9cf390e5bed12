#pragma once

#include <string>

#include "format/json_writer.hpp"
#include "format/text_sink.hpp"

namespace stockrill {

struct Save;

// The version of the dump document, written as its "format" member; it changes
// only with the document's layout (docs/dump.schema.json).
inline constexpr int kDumpFormat = 1;

// The whole save as one JSON document: header, save-game type, every property
// in file order with its whole type and value, and the bytes after the root
// list. Values kept raw carry their bytes in base64 and why they were kept.
void write_dump(TextSink& out, const Save& save, JsonStyle style);
// The same as one string.
std::string write_dump(const Save& save, JsonStyle style);

}  // namespace stockrill
