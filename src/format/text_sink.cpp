/*
 * Passes a document's text on in chunks. The sink appends into its own chunk_, then hands it to
 * the destination and clears it whenever end_value finds it at the bound or finish finds any left.
 */
#include "format/text_sink.hpp"

namespace stockrill {

TextSink::TextSink(TextDestination& destination) : text_(&chunk_), destination_(&destination) {
  // Room for a full chunk and the value that ends it, mostly small.
  chunk_.reserve(chunk_bound + (chunk_bound >> 4));
}

void TextSink::finish() {
  if (destination_ != nullptr && !chunk_.empty()) pass_on();
}

void TextSink::pass_on() {
  destination_->take(chunk_);
  chunk_.clear();
}

std::expected<void, std::string> write_document(TextDestination& destination,
                                                const TextWrite& write) {
  try {
    TextSink sink(destination);
    write(sink);
    sink.finish();
  } catch (const WriteFailure& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  return {};
}

std::string whole_text(const TextWrite& write) {
  std::string text;
  TextSink sink(text);
  // A string sink has no destination, so finish is not needed.
  write(sink);
  return text;
}

}  // namespace stockrill
