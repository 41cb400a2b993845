#pragma once
// What a finger feels on the board: the sphere it holds (or a tap lifted) lifts and glows, the
// held one leans toward the swap it points at, whose line lights up when the swap would make
// one; a swipe not taken gets a short wobble; the board glows softly when it takes swipes again
// after a turn; and a clearing buzzes the device while vibration is on. Looks and haptics only:
// no sphere's transform, cell, tag or child order changes here, and the swap is worked out on
// the feedback's own copy of the rules, so the rules read the same board with or without it.
#include <string>
#include <vector>

#include "game/rules/moves.h"
#include "platform/engine.h"

namespace spindle {

class BoardController;
class MeshRenderer;

class TouchFeedback final : public Component {
 public:
  Ref<BoardController> board;
  float riseSeconds = 0.08f;     ///< from rest to a full lift
  float settleSeconds = 0.15f;   ///< from a full lift back to rest
  int buzzMilliseconds = 25;     ///< while vibration is on (VibrationOn)
  float wobbleSeconds = 0.3f;    ///< a swipe not taken: the sphere shakes this long
  float openCueSeconds = 0.35f;  ///< the board's soft glow as it takes swipes again

  void Update() override;
  /// The sphere a finger holds now: the pick made at the press, while its release would
  /// swipe it (input open, no turn under way). Null otherwise.
  GameObject* HeldSphere() const;
  /// How far `sphere` is lifted now, 0 to 1.
  float LiftOf(const GameObject& sphere) const;
  /// Whether `sphere` is lit: the held sphere's swap would clear it.
  bool Lit(const GameObject& sphere) const;
  /// The board glows softly now: it takes swipes again after a turn.
  bool openCueShowing() const { return openCue_ >= 0.0f; }
  /// A swipe on `sphere` was not taken (a turn runs): it wobbles "not now".
  void NotNow(GameObject& sphere);

 private:
  struct Looked {
    explicit Looked(Ref<GameObject> s) : sphere(s) {}
    Ref<GameObject> sphere;
    float lift = 0.0f;
    float wobble = -1.0f;  ///< seconds into its wobble; negative: none
    bool lit = false;
    glm::vec3 lean{0.0f};  ///< toward the swap it points at
    /// The meshes of the sphere's tree, found while the scene had this shape (see
    /// World::shapeChanges), so that they are not looked for again in every frame.
    std::vector<MeshRenderer*> meshes;
    uint64_t meshesShape = ~uint64_t{0};
  };
  Looked& Look(GameObject& sphere);
  /// The held sphere and the one a tap lifted rise; every other settles.
  void FollowFinger(GameObject* held, GameObject* lifted);
  void PreviewSwap(GameObject* held);
  void CueOpenInput();
  void Show();
  void BuzzOnClearing();
  std::vector<Looked> looked_;
  std::vector<const GameObject*> knownScratch_;  ///< the open cue's sorted list of looked_'s spheres
  /// The preview's own finder: its questions never touch the game's.
  rules::MoveFinder finder_;
  rules::SphereId previewed_ = rules::kNoSphere;  ///< the swap last worked out: from this sphere,
  std::string previewedDir_;                      ///< this way
  std::vector<rules::SphereId> lit_;              ///< and what it would clear
  bool wasTurning_ = false;                       ///< the last frame, a turn held the board
  float openCue_ = -1.0f;                         ///< seconds into the open cue; negative: none
  uint64_t cueShape_ = ~uint64_t{0};              ///< World::shapeChanges at the open cue's last walk
};

}  // namespace spindle
