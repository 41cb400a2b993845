#pragma once
// Words and marks that tell the player what just happened: a growing word for each check of a
// cascade that finds lines after the first ("Nice", "Great", ...), "Go!" as input opens at a
// level's start, "Last move!" when one move is left, and a mark at the board's edge where a line
// clears out of view round the back. Played from the rules' events;
// they change nothing of the game.
#include <array>
#include <string>
#include <vector>

#include "game/play/play_state.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class BoardController;
class Hud;

/// The word a check that found lines shows: none for the turn's first (its number 1), then
/// "Nice", "Great", "Superb" and, from the fifth on, "Spindle!".
const char* CalloutOf(int check);

inline constexpr const char* kGoText = "Go!";
inline constexpr const char* kLastMoveText = "Last move!";

class PlayCues final : public Component {
 public:
  play::PlayState* play = nullptr;
  Ref<BoardController> board;
  Ref<Hud> hud;       ///< its moves counter pulses with the last-move cue
  Ref<Label> banner;  ///< over the board: the callouts, "Go!" and "Last move!"
  /// The marks of lines round the back, at the board's left and right edge (placed by the cues).
  std::array<Ref<Image>, 2> marks;
  float calloutSeconds = 1.1f;  ///< a callout on screen, from its pop to the end of its fade
  float goSeconds = 0.9f;
  float lastMoveSeconds = 1.3f;
  float markSeconds = 0.9f;

  /// Follows the rules' and the level's events of the frame.
  void Apply(const rules::Events& events);
  void Update() override;

  /// The last callout shown this launch, and the number of the check that made it (0: none yet).
  const std::string& lastCallout() const { return lastCallout_; }
  int lastCalloutCheck() const { return lastCalloutCheck_; }
  /// What the banner shows now ("" when it is away).
  std::string bannerText() const;
  bool lastMoveShowing() const { return bannerText() == kLastMoveText; }
  /// The row of the line round the back that the mark on the left (0) or right (1) edge
  /// shows now, or -1 when it is away.
  int markRow(int side) const {
    return marks_[static_cast<size_t>(side)].age >= 0.0f ? marks_[static_cast<size_t>(side)].row : -1;
  }

 private:
  void ShowBanner(const std::string& text, float size, glm::vec4 color, float seconds);
  void HideAll();
  /// The lines cleared by a check, where they ran out of view.
  void MarkHidden(const std::vector<rules::SphereId>& cleared);
  void ShowMark(size_t side, int row, glm::vec2 at, glm::vec4 color);
  void AnimateBanner(float dt);
  void AnimateMarks(float dt);

  std::string lastCallout_;
  int lastCalloutCheck_ = 0;
  float bannerAge_ = -1.0f;  ///< seconds into the banner's showing; negative: away
  float bannerSeconds_ = 0.0f;
  float bannerSize_ = 0.0f;  ///< its font size at rest
  glm::vec4 bannerColor_{1.0f};
  bool lastMoveDue_ = false;  ///< one move is left: the cue shows when the board next takes it
  struct Mark {
    int row = -1;
    float age = -1.0f;  ///< seconds into its showing; negative: away
  };
  std::array<Mark, 2> marks_{};
  std::vector<rules::SphereId> cleared_;  ///< scratch: a check's cleared spheres
};

}  // namespace spindle
