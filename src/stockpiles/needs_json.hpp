#pragma once

#include <string>

#include "format/json_writer.hpp"
#include "format/text_sink.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/needs.hpp"

namespace stockrill {

// The version of the needs document, its "format" member.
inline constexpr int needs_format = 1;

// The needs document (docs/needs.md), without a trailing newline: {"format", "now",
// "stale_after_hours", "targets": [...]}, one object per target in the order of the needs.
void write_needs(TextSink& out, const Needs& needs, JsonStyle style, const Catalog* catalog);
// The same as one string.
std::string write_needs(const Needs& needs, JsonStyle style, const Catalog* catalog);

}  // namespace stockrill
