// Throughput of each stage of a parse over one save file, against the floors of
// merely reading the file, copying its bytes and walking its property tags.
//
//   stage_bench SAVE_FILE [benchmark flags]
//
// Every stage reports bytes per second of the save's size, so the stages read
// as shares of the input rate whatever they do internally.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "reader/read_save.hpp"
#include "stockpiles/extract.hpp"
#include "stockpiles/parse.hpp"
#include "stockpiles/stockpile_json.hpp"
#include "tag_walk.hpp"

namespace {

using stockrill::JsonStyle;

std::string save_path;
std::vector<std::uint8_t> save_bytes;

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::uint8_t block[1 << 16];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  return bytes;
}

stockrill::Save decoded_save() {
  auto save = stockrill::read_save(std::span<const std::uint8_t>(save_bytes));
  if (!save) throw std::runtime_error(save.error().to_string());
  return std::move(*save);
}

void count_input(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(save_bytes.size()));
}

void floor_read_file(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_file(save_path));
  count_input(state);
}

void floor_memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> copy(save_bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), save_bytes.data(), save_bytes.size());
    benchmark::ClobberMemory();
  }
  count_input(state);
}

// The least work of any reader: every tag visited, nothing built. The counter
// "tags" is the number of tags, for comparison with a reader's tree.
void floor_tag_walk(benchmark::State& state) {
  std::uint64_t tags = 0;
  for (auto _ : state) {
    tags = stockrill::bench::walk_tags(save_bytes);
    benchmark::DoNotOptimize(tags);
  }
  state.counters["tags"] = static_cast<double>(tags);
  count_input(state);
}

void read_save_span(benchmark::State& state) {
  for (auto _ : state) {
    auto save = stockrill::read_save(std::span<const std::uint8_t>(save_bytes));
    benchmark::DoNotOptimize(save);
  }
  count_input(state);
}

void read_save_file(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* file = std::fopen(save_path.c_str(), "rb");
    stockrill::FileSource source(file);
    auto save = stockrill::read_save(source, save_bytes.size());
    std::fclose(file);
    benchmark::DoNotOptimize(save);
  }
  count_input(state);
}

// What the parse operations do: the save scanned, only its map items read into memory.
void parse_bytes(benchmark::State& state) {
  for (auto _ : state) {
    auto stockpiles = stockrill::parse_bytes(std::span<const std::uint8_t>(save_bytes));
    benchmark::DoNotOptimize(stockpiles);
  }
  count_input(state);
}

void parse_file(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(stockrill::parse_file(save_path));
  count_input(state);
}

void extract_stockpiles(benchmark::State& state) {
  stockrill::Save save = decoded_save();
  for (auto _ : state) benchmark::DoNotOptimize(stockrill::extract_stockpiles(save.properties));
  count_input(state);
}

void write_stockpiles(benchmark::State& state, JsonStyle style) {
  auto stockpiles = stockrill::extract_stockpiles(decoded_save().properties);
  for (auto _ : state) benchmark::DoNotOptimize(stockrill::write_stockpiles(stockpiles, style));
  count_input(state);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::cerr << "usage: stage_bench SAVE_FILE [benchmark flags]\n";
    return 2;
  }
  save_path = argv[1];
  save_bytes = read_file(save_path);

  benchmark::RegisterBenchmark("floor_read_file", floor_read_file);
  benchmark::RegisterBenchmark("floor_memcpy", floor_memcpy);
  benchmark::RegisterBenchmark("floor_tag_walk", floor_tag_walk);
  benchmark::RegisterBenchmark("read_save_span", read_save_span);
  benchmark::RegisterBenchmark("read_save_file", read_save_file);
  benchmark::RegisterBenchmark("parse_bytes", parse_bytes);
  benchmark::RegisterBenchmark("parse_file", parse_file);
  benchmark::RegisterBenchmark("extract_stockpiles", extract_stockpiles);
  benchmark::RegisterBenchmark("write_stockpiles_compact", write_stockpiles, JsonStyle::Compact);
  benchmark::RegisterBenchmark("write_stockpiles_pretty", write_stockpiles, JsonStyle::Pretty);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
