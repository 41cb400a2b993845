#pragma once
// Help for a player who is stuck: after a while at rest with no touch, the two spheres of a
// swap that makes a line pulse (with motion reduced, a ring is drawn round them); when no such
// swap is on the towers facing the camera, an arrow shows which way to turn the view. Any touch
// ends it. Sits beside the board controller and changes nothing on the board.
#include <optional>
#include <string>

#include "game/view/sphere_pulse.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class BoardController;
class FirstLevelGuide;

/// A swap to show: the sphere at (row, col) swiped `dir`, as the player would swipe it.
struct HintMove {
  int row = 0;
  int col = 0;
  std::string dir;
  /// The swiped sphere is on a tower facing the camera (a touch on it picks it).
  bool visible = false;
  /// With `visible` false: the finger's way across the screen that turns the view toward it
  /// the shorter way round, +1 for a drag to the right, -1 to the left.
  int orbit = 0;
};

/// The swap a hint shows on the board as it stands, or none when no swap makes a line. Of the
/// swaps that make one, of those with both spheres on towers facing the camera the one nearest
/// the middle of the screen (the first in board order of equals), else the first with one of
/// its spheres there (swiped from that one), else the one the shortest turn of the view away.
std::optional<HintMove> ChooseHint(BoardController& board);

class MoveHint : public Component {
 public:
  Ref<BoardController> board;
  Ref<FirstLevelGuide> guide;  ///< the first level's own help: one on screen at a time
  float idleSeconds = 5.0f;    ///< at rest with no touch for this long, the hint shows
  float pulsePeriod = 0.9f;    ///< seconds of one pulse
  float pulseDepth = 0.3f;     ///< how much larger the inner objects grow at the peak
  float outline = 0.9f;        ///< with motion reduced: the strength of the ring round them instead
  Ref<GameObject> orbitLeft;   ///< the arrow that asks for a drag to the left
  Ref<GameObject> orbitRight;

  void Update() override;
  void OnDisable() override { Hide(); }
  /// The hint on show now, if any.
  const std::optional<HintMove>& shown() const { return shown_; }

 private:
  void Show(BoardController& board, const HintMove& move);
  void Hide();
  float idle_ = 0.0f;
  float pulseTime_ = 0.0f;
  std::optional<HintMove> shown_;
  SpherePulse pulse_[2];
};

}  // namespace spindle
