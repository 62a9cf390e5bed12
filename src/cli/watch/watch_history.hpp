#pragma once

#include <chrono>
#include <expected>
#include <span>
#include <string>

#include "history/history.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// Records the records of one read of the watch, before the filters, as one reading of the
// history at `read_at`: each record under its save's path, or under `lone_source` when it has
// none (a watch of one file). The error is a description for a "Watch error:" line.
std::expected<void, std::string> record_picture(History& history, std::chrono::sys_seconds read_at,
                                                std::span<const Stockpile> picture,
                                                const std::string& lone_source);

}  // namespace stockrill
