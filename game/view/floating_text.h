#pragma once
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

/// A score text rises this long over its sphere, then flies to the points counter, where it
/// arrives this much later: the counter counts it up then.
inline constexpr float kScoreRiseSeconds = 0.6f;
inline constexpr float kScoreFlySeconds = 0.5f;
inline constexpr float kScoreTravelSeconds = kScoreRiseSeconds + kScoreFlySeconds;

/// A floating score text: rises and fades, then flies to the points counter and goes as it
/// arrives; with no counter to go to it rises on and removes itself after 2 s. In the still
/// form, with motion reduced, it fades where it appeared.
class ScoreTextScript : public Component {
 public:
  glm::vec4 color{1.0f};
  /// The world height it rises to at most: the top row's, so that it never drifts over the HUD.
  float ceiling = 1e30f;
  /// The points counter's UI object it flies to, or none.
  Ref<GameObject> counter;
  void Start() override;
  void Update() override;
  void SelfDestroy();
  /// It is on its way to the counter.
  bool flying() const { return flying_; }

 private:
  void Rise();
  /// The flight's step `u` of the way along (0 to 1); false when it has nowhere to go.
  bool Fly(float u);
  float age_ = 0.0f;
  bool flying_ = false;
  glm::vec3 flyFrom_{0.0f};
  float flyDepth_ = 0.0f;  ///< its distance along the view as it set off
  float size_ = 0.0f;      ///< its text's size as it set off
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
