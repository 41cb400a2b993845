#pragma once
// The HUD while a level is played: points, the last award, moves, the level's number, the
// countdown, the bonus seconds that pop up, and the goals with their counts.
#include <array>
#include <vector>

#include "game/play/play_state.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

/// What the award line shows as a hard level starts.
inline constexpr const char* kHardLevelText = "Hard level";

class Hud final : public Component {
 public:
  Ref<Label> PointsText;
  /// The last award: the points and " points awarded"; "Hard level" at a hard one's start.
  Ref<Label> StatusText;
  Ref<Label> movestext;  ///< moves made and allowed, "3/20"; it pulses as a swap without a line goes back
  Ref<Label> levelnum;   ///< the level's number
  Ref<Label> timerText;
  Ref<Label> AddedTime;     ///< "+N secs", shown for two seconds after a bonus
  PrefabRef winCondPrefab;  ///< one goal: its picture and its count
  Ref<GameObject> WinCondParent;
  std::vector<SpriteRef> BallTypesSprites;  ///< the goals' pictures (see PictureIndexOf)

  /// Follows the rules' events.
  void Apply(const play::PlayState& play, const rules::Events& events);
  /// The countdown's label, as the countdown stands after its tick.
  void ShowCountdown(const play::PlayState& play);
  /// Every pop of the bonus label and pulse of the moves ends (the level was given up).
  void StopPops();
  /// The moves label is pulsing.
  bool movesPulsing() const { return movesPulse_; }
  /// The moves label pulses once (a move spent for nothing, the last move left).
  void PulseMoves();
  /// The points label counts up, and the pulse of the moves label, a frame on.
  void Update() override;
  /// The goals' counts drawn again from the level set up.
  void CountGoals(const play::PlayState& play);

 private:
  Task TimePop();
  void EndMovesPulse();
  /// The score is `total` now: the counter counts up to it once the clearing's score texts
  /// have flown to it; a lower score (a new game) shows at once.
  void CountTo(int total);
  void ShowPointsNow(int total);
  void CountUp(float dt);
  void AnimateMovesPulse(float dt);
  void LayOutGoals(const play::PlayState& play);
  bool movesPulse_ = false;
  float movesPulseTime_ = 0.0f;  ///< seconds into the pulse
  float movesSize_ = 0.0f;       ///< the moves label's own size and colour, while it pulses
  glm::vec4 movesColor_{1.0f};
  /// A score the counter counts up to from the time it is due (when its texts arrive).
  struct Arrival {
    double due = 0.0;
    int total = 0;
  };
  std::array<Arrival, 4> arriving_{};  ///< in the order they are due; a fifth folds the oldest in
  size_t arrivals_ = 0;
  int shownPoints_ = 0;
  float counted_ = 0.0f;    ///< the counter's value as it counts, shown whole
  int countGoal_ = 0;       ///< what it counts up to now
  float countRate_ = 0.0f;  ///< points a second
};

}  // namespace spindle
