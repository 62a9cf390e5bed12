/*
 * Checks, on a table of paths, that watch_target gives the directory to watch and final_name gives
 * the entry name within it.
 */
#include "cli/watch/watch_target.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace stockrill {
namespace {

struct TargetCase {
  std::string file;
  std::string directory;
  std::optional<std::string> name;
};

// A trailing slash is ignored ("dir/save.sav/" gives dir and save.sav). A path ending in ".."
// watches "dir" itself and has no name, as do "." and "/".
const TargetCase target_cases[] = {
    {"save.sav", ".", "save.sav"},
    {"dir/save.sav", "dir", "save.sav"},
    {"/games/foxhole/save.sav", "/games/foxhole", "save.sav"},
    {"/save.sav", "/", "save.sav"},
    {"./save.sav", ".", "save.sav"},
    {"../save.sav", "..", "save.sav"},
    {"dir/save.sav/", "dir", "save.sav"},
    {"a/./b.sav", "a", "b.sav"},
    {"dir/..", "dir", std::nullopt},
    {".", ".", std::nullopt},
    {"/", "/", std::nullopt},
};

TEST(WatchTarget, IsTheParentAndTheFinalName) {
  for (const TargetCase& c : target_cases) {
    EXPECT_EQ(watch_target(c.file), c.directory) << c.file;
    const std::optional<std::filesystem::path> name = final_name(c.file);
    EXPECT_EQ(name.has_value(), c.name.has_value()) << c.file;
    // The names are compared only when both exist. Whether a name is present at all was already
    // compared on the line above.
    if (name && c.name) {
      EXPECT_EQ(name->native(), *c.name) << c.file;
    }
  }
}

}  // namespace
}  // namespace stockrill
