/*
 * Lists the directories that may hold the assets, in order of preference, and picks the first that
 * contains a given file.
 */
#include "hosts/desktop/asset_paths.h"

#include <filesystem>

namespace spindle::desktop {

std::vector<std::string> AssetDirCandidates(const std::string& exeDir) {
  std::vector<std::string> dirs;
  if (!exeDir.empty()) {
    const std::filesystem::path exe(exeDir);
    dirs.push_back((exe / "assets").string());
    // Normalised as text, without touching the disk: /opt/bin gives /opt/share/spindle/assets.
    dirs.push_back((exe / ".." / "share" / "spindle" / "assets").lexically_normal().string());
  }
#ifdef SPINDLE_SOURCE_ASSETS
  dirs.push_back(SPINDLE_SOURCE_ASSETS);
#endif
  return dirs;
}

std::string FindDirWith(const std::vector<std::string>& candidates, const std::string& file) {
  // With ec a directory that can't be examined is passed over instead of throwing.
  std::error_code ec;
  for (const std::string& dir : candidates)
    if (std::filesystem::is_regular_file(std::filesystem::path(dir) / file, ec)) return dir;
  return "";
}

}  // namespace spindle::desktop
