#pragma once
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

/// A floating score text: rises, fades and removes itself after 2 s.
class ScoreTextScript : public Component {
 public:
  glm::vec4 color{1.0f};
  /// The world height it rises to at most: the top row's, so that it never drifts over the HUD.
  float ceiling = 1e30f;
  void Start() override;
  void Update() override;
  void SelfDestroy();

 private:
  // A frame's rise in world space, with the rotation and frame time it was worked out for.
  glm::vec3 rise_{0.0f};
  glm::quat riseTurn_{0.0f, 0.0f, 0.0f, 0.0f};
  float riseDt_ = -1.0f;
};

/// Removes its object `stayTime` seconds after first activation.
class SelfDestroy : public Component {
 public:
  int stayTime = 1;
  void Start() override;
  void DestroyObject();
};

}  // namespace spindle
