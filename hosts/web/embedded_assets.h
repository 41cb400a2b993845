#pragma once
// The assets the page carries inside its code (made at build time by hosts/web/embed.cmake):
// the level file and the baked font atlas.
#include <cstddef>
#include <string_view>

namespace spindle::web {

extern const unsigned char kLevelsData[];
extern const std::size_t kLevelsDataSize;
extern const unsigned char kFontAtlas[];
extern const std::size_t kFontAtlasSize;
/// Whether the level file passed `spindle levels check` as it was built in (its start boards
/// dealt, no fault found; see hosts/web/build.sh): the page then does not deal them again.
extern const bool kLevelsDataChecked;

inline std::string_view LevelsDataText() {
  return {reinterpret_cast<const char*>(kLevelsData), kLevelsDataSize};
}

}  // namespace spindle::web
