#pragma once
#include <string>

#include "platform/engine.h"

namespace spindle {

/// Loads the scene named `sceneName` when its object's button is clicked.
class switch_scenes : public Component {
 public:
  std::string sceneName;
  void Start() override;
};

}  // namespace spindle
