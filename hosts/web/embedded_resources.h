#pragma once
// The page's packaged texts: the level file carried inside the code (the page has no file
// system). A level file named by the page's driver (`new` with `levels`) is a file the page
// cannot read, so it loads nothing, as a missing file does in the other hosts.
#include <optional>
#include <string>

#include "hosts/web/embedded_assets.h"
#include "platform/services.h"

namespace spindle::web {

class EmbeddedResources : public IResources {
 public:
  explicit EmbeddedResources(bool levelsFileAsked = false) : levelsFileAsked_(levelsFileAsked) {}
  std::optional<std::string> LoadText(const std::string& name) const override {
    if (name != "LevelsData" || levelsFileAsked_) return std::nullopt;
    return std::string(LevelsDataText());
  }
  bool CheckedAtBuild(const std::string& name) const override {
    return name == "LevelsData" && !levelsFileAsked_ && kLevelsDataChecked;
  }

 private:
  bool levelsFileAsked_;
};

}  // namespace spindle::web
