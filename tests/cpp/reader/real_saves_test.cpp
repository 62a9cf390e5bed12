// Save files written by Unreal Engine itself (4.9 to 5.7), kept in the shared
// folder beside the repository: every GVAS file reads, the headerless ones fail
// in an orderly way, and the stream cursor agrees with the in-place read.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "reader_test_support.hpp"
#include "support/real_saves.hpp"

namespace stockrill {
namespace {

namespace fs = std::filesystem;

using test::contents;
using test::RealSaves;
using test::saves_in;
const fs::path& kSaves = test::kRealSaves;

std::expected<Save, SaveReadFailure> read_streamed(const fs::path& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) throw std::runtime_error("cannot open " + file.string());
  FileSource source(stream);
  auto result = read_save(source, fs::file_size(file));
  std::fclose(stream);
  return result;
}

TEST_F(RealSaves, EveryGvasFileReadsToItsFinalZeros) {
  std::vector<fs::path> files = saves_in(kSaves);
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::vector<std::uint8_t> bytes = contents(file);
    auto save = read_save(std::span<const std::uint8_t>(bytes));
    ASSERT_TRUE(save) << save.error().to_string();
    EXPECT_EQ(save->header.magic, 0x53415647u);
    // The root list ended where the engine ended it: only its four zeros follow.
    EXPECT_EQ(save->extra, test::list<std::uint8_t>({0, 0, 0, 0}));
  }
}

TEST_F(RealSaves, FilesWithoutAGvasHeaderFailInAnOrderlyWay) {
  std::vector<fs::path> files = saves_in(kSaves / "no-gvas-header");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::vector<std::uint8_t> bytes = contents(file);
    auto save = read_save(std::span<const std::uint8_t>(bytes));
    ASSERT_FALSE(save);
    EXPECT_LE(save.error().offset, bytes.size());
  }
}

TEST_F(RealSaves, StreamedReadsEqualInPlaceReads) {
  std::vector<fs::path> files = saves_in(kSaves);
  for (const fs::path& file : saves_in(kSaves / "no-gvas-header")) files.push_back(file);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::vector<std::uint8_t> bytes = contents(file);
    EXPECT_EQ(read_streamed(file), read_save(std::span<const std::uint8_t>(bytes)));
  }
}

}  // namespace
}  // namespace stockrill
