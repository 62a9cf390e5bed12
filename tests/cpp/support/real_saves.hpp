#pragma once

// The save files written by Unreal Engine itself (4.9 to 5.7) that the shared
// folder beside the repository keeps, and the fixture of the tests that read
// them: skipped where the folder is missing, failed in CI, where a skip would
// hide that they never ran.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace stockrill::test {

inline const std::filesystem::path kRealSaves = STOCKRILL_SHARED_DIR "/ue-saves";

// The ".sav" files of `folder`, sorted.
inline std::vector<std::filesystem::path> saves_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".sav")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::vector<std::uint8_t> contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class RealSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::filesystem::is_directory(kRealSaves)) return;
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string_view(ci) == "true") {
      FAIL() << "no real saves at " << kRealSaves
             << " (CI=true: the shared collection must be there)";
    }
    GTEST_SKIP() << "no real saves at " << kRealSaves;
  }
};

}  // namespace stockrill::test
