#include "history/record_picture.hpp"

#include <cstddef>
#include <vector>

namespace stockrill {

std::expected<RecordSummary, HistoryError> record_picture(History& history,
                                                          std::chrono::sys_seconds read_at,
                                                          std::span<const Stockpile> picture,
                                                          const std::string& lone_source) {
  // The merged records of one key come from one save, so a save's records of each key stay
  // together however the picture interleaves the saves.
  std::vector<SaveRecords> saves;
  saves.reserve(picture.size());
  for (std::size_t i = 0; i < picture.size(); ++i) {
    saves.push_back({picture[i].source ? *picture[i].source : lone_source, picture.subspan(i, 1)});
  }
  return history.record(read_at, saves);
}

}  // namespace stockrill
