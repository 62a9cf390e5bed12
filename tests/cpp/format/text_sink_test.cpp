#include "format/text_sink.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/json_writer.hpp"
#include "format/table_writer.hpp"

namespace stockrill {
namespace {

// Records each chunk it is given.
class ChunkRecorder final : public TextDestination {
 public:
  void take(std::string_view text) override { chunks.emplace_back(text); }

  std::string joined() const {
    std::string text;
    for (const std::string& chunk : chunks) text += chunk;
    return text;
  }

  std::vector<std::string> chunks;
};

// Refuses every chunk, as a closed pipe does.
class ClosedDestination final : public TextDestination {
 public:
  void take(std::string_view) override {
    ++takes;
    throw WriteFailure("Broken pipe");
  }

  int takes = 0;
};

// A JSON document of many small members and a few values longer than a chunk.
void write_json_sample(TextSink& out, JsonStyle style) {
  JsonWriter json(out, style);
  json.begin_array();
  for (int i = 0; i < 60000; ++i) {
    json.begin_object();
    json.member("index", i);
    json.member("text", i % 15000 == 0 ? std::string(3 * TextSink::chunk_bound, 'x') : "short");
    json.end_object();
  }
  json.end_array();
}

void write_table_sample(TextSink& out, TableFormat format) {
  TableWriter table(out, format);
  for (int i = 0; i < 60000; ++i) {
    table.integer(i);
    table.text(i % 15000 == 0 ? std::string(2 * TextSink::chunk_bound, ',') : "a,b");
    table.end_row();
  }
}

TEST(TextSink, ChunksHoldTheWholeTextAndPassTheBoundByOneValueAtMost) {
  // The longest value of the samples, as written: a long text with its member or field around it.
  constexpr std::size_t longest_value = 4 * TextSink::chunk_bound;
  const auto json = [](JsonStyle style) {
    return [style](TextSink& out) { write_json_sample(out, style); };
  };
  const auto table = [](TableFormat format) {
    return [format](TextSink& out) { write_table_sample(out, format); };
  };
  for (const TextWrite& write :
       {TextWrite(json(JsonStyle::Compact)), TextWrite(json(JsonStyle::Pretty)),
        TextWrite(table(TableFormat::Csv)), TextWrite(table(TableFormat::Tsv))}) {
    ChunkRecorder recorder;
    TextSink sink(recorder);
    write(sink);
    sink.finish();
    EXPECT_EQ(recorder.joined(), whole_text(write));
    ASSERT_GT(recorder.chunks.size(), 10U);
    for (std::size_t i = 0; i < recorder.chunks.size(); ++i) {
      const std::size_t size = recorder.chunks[i].size();
      EXPECT_GT(size, 0U);
      EXPECT_LT(size, TextSink::chunk_bound + longest_value);
      // Only the last chunk falls short of the bound.
      if (i + 1 < recorder.chunks.size()) {
        EXPECT_GE(size, TextSink::chunk_bound);
      }
    }
    // The small values go on in chunks close to the bound, not gathered whole.
    const std::size_t near_bound = static_cast<std::size_t>(std::ranges::count_if(
        recorder.chunks,
        [](const std::string& chunk) { return chunk.size() < TextSink::chunk_bound + 64; }));
    EXPECT_GT(near_bound, recorder.chunks.size() / 2);
  }
}

TEST(TextSink, AFailedChunkEndsTheDocumentThere) {
  ClosedDestination closed;
  TextSink sink(closed);
  EXPECT_THROW(write_json_sample(sink, JsonStyle::Compact), WriteFailure);
  EXPECT_EQ(closed.takes, 1);
}

TEST(TextSink, NothingGoesOnBeforeTheBoundOrAfterAnEmptyFinish) {
  ChunkRecorder recorder;
  {
    TextSink sink(recorder);
    sink.write("[1,2]");
    EXPECT_TRUE(recorder.chunks.empty());
    sink.finish();
    sink.finish();
  }
  EXPECT_EQ(recorder.chunks, std::vector<std::string>{"[1,2]"});
}

}  // namespace
}  // namespace stockrill
