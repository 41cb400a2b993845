#include "hosts/common/file_resources.h"

#include <filesystem>
#include <utility>

#include "hosts/common/file_text.h"

namespace spindle {

namespace fs = std::filesystem;

namespace {

// The one text resource is the level file.
std::optional<std::string> ReadWholeFile(const fs::path& file) {
  FileRefusal why;
  return ReadRegularFile(file.string(), kLevelFileMaxBytes, why);
}

}  // namespace

FileResources::FileResources(std::string dir, std::map<std::string, std::string> overrides)
    : dir_(std::move(dir)), overrides_(std::move(overrides)) {}

std::optional<std::string> FileResources::LoadText(const std::string& name) const {
  // An explicit file never falls back to the packaged one: a typo in --levels must show.
  if (auto it = overrides_.find(name); it != overrides_.end()) return ReadWholeFile(it->second);
  return ReadWholeFile(fs::path(dir_) / (name + ".json"));
}

}  // namespace spindle
