#pragma once
// What a finger feels on the board: the sphere it holds lifts and glows until it is let go,
// and a clearing buzzes the device while sound effects are on. Looks and haptics only: no
// sphere's transform, cell, tag or child order changes here, so the rules read the same
// board with or without it.
#include <vector>

#include "platform/engine.h"

namespace spindle {

class BoardController;

/// Shows `sphere` lifted by `amount` (0 to 1): every mesh of it drawn larger, nearer the eye
/// and glowing (the renderer's look; 0 puts it back as it was).
void ShowLift(GameObject& sphere, float amount);

class TouchFeedback final : public Component {
 public:
  Ref<BoardController> board;
  float riseSeconds = 0.08f;    ///< from rest to a full lift
  float settleSeconds = 0.15f;  ///< from a full lift back to rest
  int buzzMilliseconds = 25;    ///< the buzz goes with the sound effects (kSoundOnKey)

  void Update() override;
  /// The sphere a finger holds now: the pick made at the press, while its release would
  /// swipe it (input open, no turn under way). Null otherwise.
  GameObject* HeldSphere() const;
  /// How far `sphere` is lifted now, 0 to 1.
  float LiftOf(const GameObject& sphere) const;

 private:
  struct Lifted {
    Ref<GameObject> sphere;
    float amount = 0.0f;
  };
  void FollowFinger();
  void BuzzOnClearing();
  std::vector<Lifted> lifted_;
};

}  // namespace spindle
