#pragma once

#include <chrono>
#include <expected>
#include <span>

#include "history/history.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/needs.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// Gives each target its use over the `window` of the history up to its last reading, counting
// the stockpiles among `records` (those the needs were measured against) in the target's scope:
// the decreases of the item per day of the window's span, in the target's unit, the days that
// what is held lasts at that rate, and what those stockpiles held after each reading. `catalog`
// is the one the targets were read with.
std::expected<void, HistoryError> add_need_use(Needs& needs, History& history,
                                               std::span<const Stockpile> records,
                                               const Catalog* catalog, std::chrono::hours window);

}  // namespace stockrill
