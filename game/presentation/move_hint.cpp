#include "game/presentation/move_hint.h"

#include <cmath>

#include "game/board/board_tags_of.h"
#include "game/board/swipe_match.h"
#include "game/presentation/camera_orbit.h"
#include "game/presentation/first_level_guide.h"

namespace spindle {

namespace {

std::string Opposite(const std::string& dir) {
  return dir == "left" ? "right" : dir == "right" ? "left" : dir == "up" ? "down" : "up";
}

/// Degrees the view turns (a drag to the right turns it positively) to face the sphere at
/// (row, col), the shorter way round, in [-180, 180).
float TurnToward(const SwipeMatch& board, int row, int col) {
  const GameObject* cam = board.Cam.Get();
  const SphereScript* sphere = board.GetSphereInRow(board.Tower(col), row);
  if (!cam || !sphere) return 0.0f;
  glm::vec3 centre{0.0f};
  if (const auto* orbit = cam->GetComponent<SwipeCameraController>())
    if (const GameObject* pivot = orbit->target.Get()) centre = pivot->position();
  const glm::vec3 toCam = cam->position() - centre, toSphere = sphere->gameObject()->position() - centre;
  const float turn = glm::degrees(std::atan2(toSphere.x, toSphere.z) - std::atan2(toCam.x, toCam.z));
  return std::fmod(turn + 540.0f, 360.0f) - 180.0f;
}

}  // namespace

std::optional<HintMove> ChooseHint(const SwipeMatch& board) {
  const BoardTags tags = ReadBoardTags(board);
  const std::vector<Move> moves = FindMoves(tags);
  if (moves.empty()) return std::nullopt;
  auto visible = [&board](int row, int col) {
    const SphereScript* s = board.GetSphereInRow(board.Tower(col), row);
    return s && board.IsTouchable(*s->gameObject());
  };
  // How far the swiped sphere stands from the middle of the screen, where the eye rests.
  const Camera* cam = Camera::Main(board.world());
  auto offCentre = [&](int row, int col) {
    const SphereScript* s = board.GetSphereInRow(board.Tower(col), row);
    if (!cam || !s) return 0.0f;
    const glm::vec3 p = cam->WorldToScreenPoint(s->gameObject()->position());
    return glm::distance(glm::vec2(p.x, p.y), board.world().screenSize * 0.5f);
  };
  std::optional<HintMove> both, oneSide;
  float bothOff = 0.0f;
  for (const Move& m : moves) {
    int toRow = 0, toCol = 0;
    if (!SwipeTarget(tags, m.row, m.col, m.dir, toRow, toCol)) continue;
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
  const Move* nearest = nullptr;
  float nearestTurn = 0.0f;
  for (const Move& m : moves) {
    const float turn = TurnToward(board, m.row, m.col);
    if (!nearest || std::abs(turn) < std::abs(nearestTurn)) {
      nearest = &m;
      nearestTurn = turn;
    }
  }
  return HintMove{nearest->row, nearest->col, nearest->dir, false, nearestTurn >= 0.0f ? 1 : -1};
}

void MoveHint::Update() {
  SwipeMatch* board = GetComponent<SwipeMatch>();
  const InputState& in = input();
  const bool touched = in.buttonDown || in.buttonHeld || in.buttonUp || !in.touches.empty();
  // The first level's guide shows a swipe of its own; one help on screen at a time.
  const FirstLevelGuide* guide = GetComponent<FirstLevelGuide>();
  // A hint on show has had the board at rest since it was chosen, and a board at rest does not
  // change under it: the first frame that is not at rest puts it away.
  if (!board || touched || !board->AtRestThisFrame() || (guide && guide->showing())) {
    idle_ = 0.0f;
    if (shown_) Hide();
    return;
  }
  idle_ += deltaTime();
  if (!shown_ && idle_ >= idleSeconds)
    if (const std::optional<HintMove> move = ChooseHint(*board)) Show(*board, *move);
  if (!shown_) return;
  pulseTime_ += deltaTime();
  const float factor = SpherePulse::Factor(pulseTime_, pulsePeriod, pulseDepth);
  for (const SpherePulse& p : pulse_) p.Apply(factor);
  // An arrow breathes on the same beat, from half to full strength.
  for (const Ref<GameObject>& arrow : {orbitLeft, orbitRight})
    if (GameObject* a = arrow.Get(); a && a->activeSelf())
      if (auto* label = a->GetComponent<Label>()) label->color.a = 0.5f + 0.5f * (factor - 1.0f) / pulseDepth;
}

void MoveHint::Show(SwipeMatch& board, const HintMove& move) {
  shown_ = move;
  pulseTime_ = 0.0f;
  if (!move.visible) {
    if (GameObject* arrow = (move.orbit > 0 ? orbitRight : orbitLeft).Get()) arrow->SetActive(true);
    return;
  }
  int toRow = 0, toCol = 0;
  if (!SwipeTarget(ReadBoardTags(board), move.row, move.col, move.dir, toRow, toCol)) return;
  const std::pair<int, int> cells[2] = {{move.row, move.col}, {toRow, toCol}};
  for (int i = 0; i < 2; ++i)
    if (SphereScript* s = board.GetSphereInRow(board.Tower(cells[i].second), cells[i].first))
      pulse_[i].Take(*s->gameObject());
}

void MoveHint::Hide() {
  for (SpherePulse& p : pulse_) p.Release();
  for (const Ref<GameObject>& arrow : {orbitLeft, orbitRight})
    if (GameObject* a = arrow.Get()) a->SetActive(false);
  shown_.reset();
}

}  // namespace spindle
