#pragma once

#include <string>
#include <vector>

#include "stockpiles/json_writer.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// The JSON array of the stockpiles, in list order, without a trailing newline.
std::string write_stockpiles(const std::vector<Stockpile>& stockpiles, JsonStyle style);

// Appends one stockpile object to `out`. In the Pretty style `depth` is the indentation level of
// the line on which the object starts: its members go one level deeper and its closing brace
// at `depth`.
void write_stockpile(const Stockpile& stockpile, JsonStyle style, int depth, std::string& out);

}  // namespace stockrill
