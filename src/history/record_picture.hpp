#pragma once

#include <chrono>
#include <expected>
#include <span>
#include <string>

#include "history/history.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// Records a picture of the stockpiles, one save's records or several saves' merged, as one
// reading of the history at `read_at`: each record under its save's path, or under `lone_source`
// when it has none (the records of one save read alone).
std::expected<RecordSummary, HistoryError> record_picture(History& history,
                                                          std::chrono::sys_seconds read_at,
                                                          std::span<const Stockpile> picture,
                                                          const std::string& lone_source);

}  // namespace stockrill
