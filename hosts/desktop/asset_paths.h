#pragma once
// Where the window host finds its files: next to the binary first (an installed or built
// game carries its assets there), then the source tree.
#include <string>
#include <vector>

namespace spindle::desktop {

/// `exeDir`/assets, `exeDir`/../share/spindle/assets, then the source tree's assets.
std::vector<std::string> AssetDirCandidates(const std::string& exeDir);
/// The first directory of `candidates` that holds `file`, or "" when none does.
std::string FindDirWith(const std::vector<std::string>& candidates, const std::string& file);

}  // namespace spindle::desktop
