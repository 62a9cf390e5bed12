#pragma once

#include <memory>
#include <utility>

#include "stockpiles/stockpile.hpp"

namespace stockrill {

// A record built by hand: `rest` with a map item of its own made of `map_item`.
inline Stockpile record(MapItem map_item, Stockpile rest = {}) {
  rest.map_item = std::make_shared<const MapItem>(std::move(map_item));
  return rest;
}

}  // namespace stockrill
