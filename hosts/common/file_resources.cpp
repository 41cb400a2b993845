#include "hosts/common/file_resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace spindle {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadWholeFile(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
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
