#include "game/view/first_level_guide.h"

#include <algorithm>
#include <limits>

#include "game/control/board_controller.h"

namespace spindle {

namespace {

constexpr const char* kSwipeCaption = "Swipe a sphere to make a line of three";
constexpr const char* kOrbitCaption = "Drag beside the towers to turn them";

/// The stages of one gesture: the hand fades in where it presses, moves, and fades out.
constexpr float kFadeIn = 0.35f, kMove = 0.8f, kFadeOut = 0.45f;

float Ease(float s) { return s * s * (3.0f - 2.0f * s); }

void SetAlpha(GameObject* o, float alpha) {
  if (!o) return;
  o->SetActive(alpha > 0.0f);
  if (auto* img = o->GetComponent<Image>()) img->color.a = alpha;
}

}  // namespace

void FirstLevelGuide::Start() {
  const ISettingsStore& store = world().settings();
  // A player who has already cleared the first level needs no showing how.
  done_ = store.GetInt(kDoneKey, 0) != 0 ||
          store.GetInt(play::LevelStateKey(0), 0) == static_cast<int>(play::LevelState::Completed);
  Hide();
}

bool FirstLevelGuide::showing() const {
  const GameObject* g = guide.Get();
  return g && g->activeSelf();
}

bool FirstLevelGuide::Wanted() const {
  const BoardController* c = board.Get();
  if (!c || !c->play) return false;
  const play::PlayState& p = *c->play;
  const rules::TurnState& turn = p.match.turn;
  return !world().paused() && p.level() == 0 && p.inputOpen && !turn.busy && !turn.swapOpen &&
         !turn.decided && !p.levelChanging && !input().buttonHeld;
}

void FirstLevelGuide::Update() {
  if (done_) return;
  const BoardController* c = board.Get();
  if (!c || !c->play) return;
  // A swap whose turn has cleared spheres: the player has got it.
  const rules::TurnState& turn = c->play->match.turn;
  if (c->play->level() == 0 && turn.swapOpen && turn.cleared) {
    Finish();
    return;
  }
  if (!Wanted()) {
    if (playing_) Hide();
    return;
  }
  if (!playing_) {
    playing_ = true;
    roundTime_ = 0.0f;
    swipe_ = ChooseSwipe();
    if (GameObject* g = guide.Get()) g->SetActive(true);
  } else if ((roundTime_ += deltaTime()) >= kRound) {
    // Each round looks again: the board or the view may have changed since the last.
    roundTime_ = 0.0f;
    swipe_ = ChooseSwipe();
  }
  Draw();
}

void FirstLevelGuide::Finish() {
  done_ = true;
  ISettingsStore& store = world().settings();
  store.SetInt(kDoneKey, 1);
  store.Save();
  Hide();
}

void FirstLevelGuide::Hide() {
  playing_ = false;
  if (GameObject* g = guide.Get()) g->SetActive(false);
}

std::optional<FirstLevelGuide::Swipe> FirstLevelGuide::ChooseSwipe() const {
  BoardController* sm = board.Get();
  const Camera* cam = Camera::Main(world());
  if (!sm || !sm->play || !cam) return std::nullopt;
  const glm::vec2 screen = world().screenSize;
  auto inView = [&](const GameObject* sphere, float& depth, glm::vec2& at) {
    if (!sphere || !sm->IsTouchable(*sphere)) return false;
    const glm::vec3 s = cam->WorldToScreenPoint(sphere->position());
    depth = std::max(depth, s.z);
    at += glm::vec2(s.x, s.y) * 0.5f;
    return true;
  };
  const float middle = cam->WorldToScreenPoint({0.0f, 0.0f, 0.0f}).y;
  auto sphereAt = [sm](int row, int col) -> const GameObject* { return sm->SphereInRow(col, row); };
  const rules::Match& match = sm->play->match;
  std::optional<Swipe> best;
  float bestScore = std::numeric_limits<float>::max();
  for (const rules::Move& m : sm->play->finder.FindMoves(match)) {
    int toRow = 0, toCol = 0;
    if (!rules::SwipeTarget(match.board.towers(), match.board.rows(), m.row, m.col, m.dir, toRow, toCol))
      continue;
    float depth = 0.0f;
    glm::vec2 at{0.0f};
    if (!inView(sphereAt(m.row, m.col), depth, at) || !inView(sphereAt(toRow, toCol), depth, at)) continue;
    // A plain line first (a special's effect teaches something else), then the pair on the
    // towers nearest the player (the front tower stands a tenth of a unit nearer than its
    // neighbours), then the one nearest the middle of the board's height.
    const float score = (m.result.effect == rules::SwapResult::Effect::Lines ? 0.0f : 1000.0f) +
                        10.0f * depth + std::abs(at.y - middle) / std::max(screen.y, 1.0f);
    if (score < bestScore) {
      bestScore = score;
      best = Swipe{m.row, m.col, m.dir, toRow, toCol};
    }
  }
  return best;
}

void FirstLevelGuide::Draw() {
  const BoardController* sm = board.Get();
  const Camera* cam = Camera::Main(world());
  if (!sm || !cam) return;
  auto screenOf = [cam](glm::vec3 world) {
    const glm::vec3 s = cam->WorldToScreenPoint(world);
    return glm::vec2(s.x, s.y);
  };
  glm::vec2 from{0.0f}, to{0.0f};
  float u = -1.0f;  // seconds into the gesture on show, or none
  const bool swipePart = roundTime_ < kOrbitFrom;
  if (swipePart && swipe_) {
    const GameObject* a = sm->SphereInRow(swipe_->col, swipe_->row);
    const GameObject* b = sm->SphereInRow(swipe_->toCol, swipe_->toRow);
    if (a && b) {
      from = screenOf(a->position());
      // A finger goes on past the neighbour's centre, as a real swipe does.
      to = from + 1.5f * (screenOf(b->position()) - from);
      u = roundTime_ - kSwipeFrom;
    }
  } else if (!swipePart && roundTime_ < kOrbitTo) {
    // From the empty space beside the ring, across it: a drag that starts off the spheres
    // turns the view.
    const GameObject* camObject = cam->gameObject();
    const glm::vec3 eye = camObject->position();
    glm::vec3 front{eye.x, 0.0f, eye.z};
    front = glm::length(front) > 1e-6f ? glm::normalize(front) : glm::vec3(0, 0, 1);
    const glm::vec3 right{front.z, 0.0f, -front.x};
    const glm::vec2 centre = screenOf({0.0f, -0.2f, 0.0f});
    const float half = centre.x - screenOf(right * -0.55f + glm::vec3(0.0f, -0.2f, 0.0f)).x;
    from = {std::max(centre.x - 1.45f * half, 0.04f * world().screenSize.x), centre.y};
    to = {centre.x + 0.35f * half, centre.y};
    u = roundTime_ - kOrbitFrom;
  }
  if (Label* c = caption.Get()) c->text = swipePart && swipe_ ? kSwipeCaption : kOrbitCaption;
  if (u < 0.0f || u >= kFadeIn + kMove + kFadeOut) {
    SetAlpha(hand.Get(), 0.0f);
    for (const Ref<GameObject>& d : trail) SetAlpha(d.Get(), 0.0f);
    return;
  }
  const float s = Ease(std::clamp((u - kFadeIn) / kMove, 0.0f, 1.0f));
  const float alpha = u < kFadeIn           ? u / kFadeIn
                      : u < kFadeIn + kMove ? 1.0f
                                            : 1.0f - (u - kFadeIn - kMove) / kFadeOut;
  PlaceHand(from, to, s, std::clamp(alpha, 0.0f, 1.0f));
}

void FirstLevelGuide::PlaceHand(glm::vec2 from, glm::vec2 to, float s, float alpha) {
  const glm::vec2 screen = glm::max(world().screenSize, glm::vec2(1.0f));
  auto place = [&](GameObject* o, glm::vec2 point, float half, glm::vec2 shift) {
    if (!o) return;
    if (auto* rt = o->GetComponent<RectTransform>()) {
      rt->anchorMin = rt->anchorMax = point / screen;
      rt->offsetMin = shift - glm::vec2(half);
      rt->offsetMax = shift + glm::vec2(half);
    }
  };
  const float handHalf = handSize * 0.5f;
  // The picture's fingertip stands near its top: the hand hangs below the point it touches.
  place(hand.Get(), from + (to - from) * s, handHalf, {0.0f, -0.86f * handHalf});
  SetAlpha(hand.Get(), alpha);
  for (size_t i = 0; i < trail.size(); ++i) {
    GameObject* dot = trail[i].Get();
    const float back = s - 0.08f * static_cast<float>(i + 1);
    if (back <= 0.0f) {
      SetAlpha(dot, 0.0f);
      continue;
    }
    const float k = 1.0f - 0.15f * static_cast<float>(i);
    place(dot, from + (to - from) * back, dotSize * 0.5f * k, {0.0f, 0.0f});
    SetAlpha(dot, alpha * 0.55f * k);
  }
}

}  // namespace spindle
