#pragma once
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

/// A floating score text: rises, fades and removes itself after 2 s.
class ScoreTextScript : public Component {
 public:
  glm::vec4 color{1.0f};
  void Start() override;
  void Update() override;
  void SelfDestroy();
};

/// Removes its object `stayTime` seconds after first activation.
class SelfDestroy : public Component {
 public:
  int stayTime = 1;
  void Start() override;
  void DestroyObject();
};

}  // namespace spindle
