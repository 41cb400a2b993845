#pragma once
// The first level of a fresh install shows how to play: a hand swipes one sphere into a
// line on the towers facing the player, then drags beside the board to turn it, over and
// over, until the player's first swap that clears something. Then it is done for good (a
// key in the settings store). It only draws: it never touches the board, a rule or the log.
#include <optional>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class BoardController;

class FirstLevelGuide final : public Component {
 public:
  /// Set once the guide has done its work; the guide never shows again.
  static constexpr const char* kDoneKey = "GuideDone";

  Ref<BoardController> board;
  Ref<GameObject> guide;               ///< the guide's layer of the UI, shown while it plays
  Ref<GameObject> hand;                ///< the pointing hand ("hand" picture, fingertip near its top)
  std::vector<Ref<GameObject>> trail;  ///< dots left behind the moving fingertip, nearest first
  Ref<Label> caption;
  float handSize = 220.0f;  ///< reference pixels
  float dotSize = 70.0f;    ///< reference pixels, the nearest dot

  /// The swipe the hand shows: a sphere's cell and the way a player's swipe names it.
  struct Swipe {
    int row = 0;
    int col = 0;
    std::string dir;
    int toRow = 0, toCol = 0;  ///< the neighbour it swaps with
  };

  void Start() override;
  void Update() override;

  /// The guide has been seen through (or was never wanted on this install).
  bool done() const { return done_; }
  /// The guide is on screen now.
  bool showing() const;
  /// The swipe the current round shows, or none (no line to make on the facing towers).
  const std::optional<Swipe>& swipe() const { return swipe_; }
  /// Seconds into the current round of the animation.
  float roundTime() const { return roundTime_; }

  /// One round: the swipe (when there is one), a pause, the orbit drag, a pause.
  static constexpr float kSwipeFrom = 0.0f, kSwipeTo = 1.6f, kOrbitFrom = 2.0f, kOrbitTo = 3.8f,
                         kRound = 4.4f;

 private:
  /// The guide may play now: level 1, input open, not paused, nothing under way, no finger down.
  bool Wanted() const;
  void Finish();
  void Hide();
  /// The swipe to show: a move that makes a line, its two spheres in full view, the one
  /// nearest the player first; none when the facing towers have no such move.
  std::optional<Swipe> ChooseSwipe() const;
  void Draw();
  /// Places the hand with its fingertip at `point` (screen pixels), faded to `alpha`, and the
  /// trail behind it along `from` → `point`.
  void PlaceHand(glm::vec2 from, glm::vec2 point, float travelled, float alpha);

  bool done_ = false;
  bool playing_ = false;
  float roundTime_ = 0.0f;
  std::optional<Swipe> swipe_;
};

}  // namespace spindle
