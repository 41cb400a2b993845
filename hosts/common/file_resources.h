#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/services.h"

#ifndef SPINDLE_SOURCE_ASSETS
#define SPINDLE_SOURCE_ASSETS "assets"
#endif

namespace spindle {

// Packaged text resources read from a directory: resource "LevelsData" is `<dir>/LevelsData.json`.
// An override sends one name to a file of the caller's choice (the driver's --levels FILE).
class FileResources : public IResources {
 public:
  explicit FileResources(std::string dir = SPINDLE_SOURCE_ASSETS,
                         std::map<std::string, std::string> overrides = {});

  // The text of the resource, or nullopt when its file is missing, unreadable, not a regular
  // file or larger than a level file may be (kLevelFileMaxBytes).
  std::optional<std::string> LoadText(const std::string& name) const override;

  void Override(const std::string& name, std::string file) { overrides_[name] = std::move(file); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::map<std::string, std::string> overrides_;
};

}  // namespace spindle
