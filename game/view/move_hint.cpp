#include "game/view/move_hint.h"

#include <cmath>

#include "game/control/board_controller.h"
#include "game/view/board_view.h"
#include "game/view/camera_orbit.h"
#include "game/view/first_level_guide.h"
#include "game/view/sound_settings.h"

namespace spindle {

namespace {

std::string Opposite(const std::string& dir) {
  return dir == "left" ? "right" : dir == "right" ? "left" : dir == "up" ? "down" : "up";
}

/// The same for the sphere at (row, col).
float TurnToward(const BoardController& board, int row, int col) {
  const GameObject* cam = board.Cam.Get();
  const GameObject* sphere = board.SphereInRow(col, row);
  return cam && sphere ? TurnToward(*cam, sphere->position()) : 0.0f;
}

}  // namespace

std::optional<HintMove> ChooseHint(BoardController& board) {
  if (!board.play) return std::nullopt;
  const rules::Match& match = board.play->match;
  const std::vector<rules::Move> moves = board.play->finder.FindMoves(match);
  if (moves.empty()) return std::nullopt;
  auto visible = [&board](int row, int col) {
    const GameObject* s = board.SphereInRow(col, row);
    return s && board.IsTouchable(*s);
  };
  // How far the swiped sphere stands from the middle of the screen, where the eye rests.
  const Camera* cam = Camera::Main(board.world());
  auto offCentre = [&](int row, int col) {
    const GameObject* s = board.SphereInRow(col, row);
    if (!cam || !s) return 0.0f;
    const glm::vec3 p = cam->WorldToScreenPoint(s->position());
    return glm::distance(glm::vec2(p.x, p.y), board.world().screenSize * 0.5f);
  };
  std::optional<HintMove> both, oneSide;
  float bothOff = 0.0f;
  for (const rules::Move& m : moves) {
    int toRow = 0, toCol = 0;
    if (!rules::SwipeTarget(match.board.towers(), match.board.rows(), m.row, m.col, m.dir, toRow, toCol))
      continue;
    const bool a = visible(m.row, m.col), b = visible(toRow, toCol);
    if (a && b) {
      const float off = offCentre(m.row, m.col);
      if (!both || off < bothOff) {
        both = HintMove{m.row, m.col, m.dir, true, 0};
        bothOff = off;
      }
    }
    if (!oneSide && a) oneSide = HintMove{m.row, m.col, m.dir, true, 0};
    if (!oneSide && b) oneSide = HintMove{toRow, toCol, Opposite(m.dir), true, 0};
  }
  if (both) return both;
  if (oneSide) return oneSide;
  const rules::Move* nearest = nullptr;
  float nearestTurn = 0.0f;
  for (const rules::Move& m : moves) {
    const float turn = TurnToward(board, m.row, m.col);
    if (!nearest || std::abs(turn) < std::abs(nearestTurn)) {
      nearest = &m;
      nearestTurn = turn;
    }
  }
  return HintMove{nearest->row, nearest->col, nearest->dir, false, nearestTurn >= 0.0f ? -1 : 1};
}

void MoveHint::Update() {
  BoardController* controller = board.Get();
  const InputState& in = input();
  const bool touched = in.buttonDown || in.buttonHeld || in.buttonUp || !in.touches.empty();
  // The first level's guide shows a swipe of its own; one help on screen at a time.
  const FirstLevelGuide* g = guide.Get();
  // A hint on show has had the board at rest since it was chosen, and a board at rest does not
  // change under it: the first frame that is not at rest puts it away.
  if (!controller || touched || !controller->atRest() || (g && g->showing())) {
    idle_ = 0.0f;
    if (shown_) Hide();
    return;
  }
  idle_ += deltaTime();
  if (!shown_ && idle_ >= idleSeconds)
    if (const std::optional<HintMove> move = ChooseHint(*controller)) Show(*controller, *move);
  if (!shown_) return;
  pulseTime_ += deltaTime();
  // With motion reduced the two spheres are outlined and the arrow stands at full strength.
  const bool still = MotionReduced(world().services.settings);
  const float factor = still ? 1.0f : SpherePulse::Factor(pulseTime_, pulsePeriod, pulseDepth);
  for (const SpherePulse& p : pulse_) {
    p.Apply(factor);
    p.Outline(still ? outline : 0.0f);
  }
  // An arrow breathes on the same beat, from half to full strength.
  for (const Ref<GameObject>& arrow : {orbitLeft, orbitRight})
    if (GameObject* a = arrow.Get(); a && a->activeSelf())
      if (auto* label = a->GetComponent<Label>())
        label->color.a = still ? 1.0f : 0.5f + 0.5f * (factor - 1.0f) / pulseDepth;
}

void MoveHint::Show(BoardController& board, const HintMove& move) {
  shown_ = move;
  pulseTime_ = 0.0f;
  if (!move.visible) {
    if (GameObject* arrow = (move.orbit > 0 ? orbitRight : orbitLeft).Get()) arrow->SetActive(true);
    return;
  }
  int toRow = 0, toCol = 0;
  const rules::Board& grid = board.play->match.board;
  if (!rules::SwipeTarget(grid.towers(), grid.rows(), move.row, move.col, move.dir, toRow, toCol)) return;
  const std::pair<int, int> cells[2] = {{move.row, move.col}, {toRow, toCol}};
  for (int i = 0; i < 2; ++i)
    if (GameObject* s = board.SphereInRow(cells[i].second, cells[i].first)) pulse_[i].Take(*s);
}

void MoveHint::Hide() {
  for (SpherePulse& p : pulse_) p.Release();
  for (const Ref<GameObject>& arrow : {orbitLeft, orbitRight})
    if (GameObject* a = arrow.Get()) a->SetActive(false);
  shown_.reset();
}

}  // namespace spindle
