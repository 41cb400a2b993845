#include "game/view/touch_feedback.h"

#include <algorithm>
#include <cmath>

#include "game/control/board_controller.h"
#include "game/view/board_view.h"
#include "game/view/sound_settings.h"
#include "platform/components.h"

namespace spindle {

namespace {

constexpr float kHeldGlow = 0.7f;     ///< a fully lifted sphere's glow
constexpr float kLitGlow = 0.6f;      ///< a sphere the held one's swap would clear
constexpr float kOpenCueGlow = 0.3f;  ///< the board's glow at the height of the open cue
constexpr float kWobbleTurns = 3.0f;  ///< shakes in one wobble
constexpr float kWobbleWidth = 0.3f;  ///< how far a wobble swings, in shares of the sphere's size
constexpr float kLeanMost = 0.5f;     ///< how far the held sphere leans, in shares of a cell

void FindMeshes(const GameObject& o, std::vector<MeshRenderer*>& meshes) {
  if (auto* r = o.GetComponent<MeshRenderer>()) meshes.push_back(r);
  for (int i = 0; i < o.childCount(); ++i)
    if (const GameObject* c = o.GetChild(i)) FindMeshes(*c, meshes);
}

glm::vec2 ScreenOf(const Camera& cam, const GameObject& o) {
  const glm::vec3 s = cam.WorldToScreenPoint(o.position());
  return {s.x, s.y};
}

}  // namespace

void TouchFeedback::Update() {
  GameObject* held = HeldSphere();
  const BoardController* c = board.Get();
  FollowFinger(held, c ? c->Lifted() : nullptr);
  PreviewSwap(held);
  CueOpenInput();
  Show();
  BuzzOnClearing();
}

GameObject* TouchFeedback::HeldSphere() const {
  const BoardController* c = board.Get();
  if (!c || !c->play || !c->play->inputOpen) return nullptr;
  const rules::TurnState& turn = c->play->match.turn;
  if (turn.Open() || turn.decided || !input().buttonHeld) return nullptr;
  GameObject* picked = c->pressedObject.Get();
  if (!picked || picked->destroyPending() || !picked->GetComponent<SphereView>()) return nullptr;
  return c->Pickable(*picked) ? picked : nullptr;
}

float TouchFeedback::LiftOf(const GameObject& sphere) const {
  for (const Looked& l : looked_)
    if (l.sphere.Get() == &sphere) return l.lift;
  return 0.0f;
}

bool TouchFeedback::Lit(const GameObject& sphere) const {
  for (const Looked& l : looked_)
    if (l.sphere.Get() == &sphere) return l.lit;
  return false;
}

void TouchFeedback::NotNow(GameObject& sphere) { Look(sphere).wobble = 0.0f; }

TouchFeedback::Looked& TouchFeedback::Look(GameObject& sphere) {
  for (Looked& l : looked_)
    if (l.sphere.Get() == &sphere) return l;
  looked_.emplace_back(sphere.ref());
  return looked_.back();
}

void TouchFeedback::FollowFinger(GameObject* held, GameObject* lifted) {
  for (GameObject* up : {held, lifted})
    if (up) Look(*up);
  const float dt = deltaTime();
  for (Looked& l : looked_) {
    const GameObject* s = l.sphere.Get();
    if (s && (s == held || s == lifted))
      l.lift = std::min(1.0f, l.lift + (riseSeconds > 0.0f ? dt / riseSeconds : 1.0f));
    else
      l.lift = std::max(0.0f, l.lift - (settleSeconds > 0.0f ? dt / settleSeconds : 1.0f));
    if (l.wobble >= 0.0f) l.wobble = l.wobble + dt < wobbleSeconds ? l.wobble + dt : -1.0f;
    l.lean = glm::vec3(0.0f);
    l.lit = false;
  }
}

void TouchFeedback::PreviewSwap(GameObject* held) {
  const BoardController* c = board.Get();
  const BoardView* view = c ? c->view.Get() : nullptr;
  const Camera* cam = Camera::Main(world());
  if (!held || !view || !cam) {
    previewed_ = rules::kNoSphere;
    return;
  }
  // The way the finger has gone from the press, along the longer side.
  const rules::Match& match = c->play->match;
  const glm::vec2 drag = input().pointer - c->touchStartPos;
  rules::SwipeDirection way = rules::SwipeDirection::Right;
  const rules::SwipeAxis axis = BoardController::SwipeOf(drag, way, 0.0f);
  const rules::Sphere* from = match.board.Get(view->SphereOf(held));
  int toRow = 0, toCol = 0;
  const std::string dir = rules::NameOf(way);
  if (axis == rules::SwipeAxis::None || !from ||
      !rules::SwipeTarget(match.board.towers(), match.board.rows(), from->row, from->col, dir, toRow, toCol))
    return;
  const rules::Sphere* to = match.board.FiledAt(toRow, toCol);
  GameObject* other = to ? view->ObjectOf(to->id) : nullptr;
  if (!other) return;
  // Up to half a cell toward its neighbour, as far along the axis as the finger went.
  const float cell = glm::length(ScreenOf(*cam, *other) - ScreenOf(*cam, *held));
  const float along = axis == rules::SwipeAxis::Horizontal ? std::abs(drag.x) : std::abs(drag.y);
  const float share = cell > 0.0f ? std::min(kLeanMost, along / cell) : 0.0f;
  Look(*held).lean = (other->position() - held->position()) * share;
  // Where a release would swipe, the spheres its swap would clear light up.
  if (along <= c->swipeThreshold) return;
  if (previewed_ != from->id || previewedDir_ != dir) {
    previewed_ = from->id;
    previewedDir_ = dir;
    const bool clears = finder_.Evaluate(match, from->row, from->col, dir).Clears();
    lit_ = clears ? finder_.cleared() : std::vector<rules::SphereId>{};
  }
  for (rules::SphereId id : lit_)
    if (GameObject* o = view->ObjectOf(id)) Look(*o).lit = true;
}

void TouchFeedback::CueOpenInput() {
  const BoardController* c = board.Get();
  const play::PlayState* play = c ? c->play : nullptr;
  const bool turning =
      play && play->inputOpen && !play->levelChanging && !play->match.turn.decided && play->match.turn.Open();
  if (wasTurning_ && !turning && play && play->TakesMove()) {
    openCue_ = 0.0f;
    cueShape_ = ~uint64_t{0};
  }
  wasTurning_ = turning;
  if (openCue_ < 0.0f) return;
  openCue_ += deltaTime();
  if (openCue_ >= openCueSeconds) openCue_ = -1.0f;
  // While the scene keeps the shape it had at the last walk, no sphere came that the walk has
  // not taken (and none it took has been let go while the cue lasts).
  if (cueShape_ == world().shapeChanges()) return;
  cueShape_ = world().shapeChanges();
  // Every sphere of the board takes part, and lets go again with the cue's last frame. The
  // spheres already looked after are found by a sorted list, not by a walk of them for each of
  // the board's spheres in every frame of the cue, and only one not among them is asked
  // whether it is a sphere.
  const BoardView* view = c->view.Get();
  std::vector<const GameObject*>& known = knownScratch_;
  known.clear();
  for (const Looked& l : looked_)
    if (const GameObject* s = l.sphere.Get()) known.push_back(s);
  std::sort(known.begin(), known.end());
  for (int col = 0; view && col < play->match.board.towers(); ++col)
    if (GameObject* tower = view->Tower(col))
      for (int i = 0; i < tower->childCount(); ++i)
        if (GameObject* s = tower->GetChild(i);
            s && !std::binary_search(known.begin(), known.end(), s) && s->GetComponent<SphereView>())
          looked_.emplace_back(s->ref());
}

void TouchFeedback::Show() {
  const float cue = openCue_ >= 0.0f && openCueSeconds > 0.0f
                        ? kOpenCueGlow * std::sin(glm::pi<float>() * openCue_ / openCueSeconds)
                        : 0.0f;
  const Camera* cam = Camera::Main(world());
  const glm::vec3 across = cam ? cam->gameObject()->rotation() * glm::vec3(1, 0, 0) : glm::vec3(1, 0, 0);
  const bool still = MotionReduced(world().services.settings);
  for (Looked& l : looked_) {
    GameObject* sphere = l.sphere.Get();
    if (!sphere) continue;
    // Eased, so the sphere pops up quickly and comes to rest softly.
    const float eased = l.lift * (2.0f - l.lift);
    glm::vec3 nudge = l.lean;
    float notNow = 0.0f;
    if (l.wobble >= 0.0f && wobbleSeconds > 0.0f) {
      const float u = l.wobble / wobbleSeconds;
      if (still) {
        // Motion reduced: no shake, a soft glow that comes and goes once in the same time.
        notNow = kOpenCueGlow * std::sin(glm::pi<float>() * u);
      } else {
        // A head shake that dies away: side to side across the screen.
        const float size = glm::length(glm::vec3(sphere->localToWorld()[0]));
        nudge += across *
                 (kWobbleWidth * size * (1.0f - u) * std::sin(2.0f * glm::pi<float>() * kWobbleTurns * u));
      }
    }
    if (l.meshesShape != world().shapeChanges()) {
      l.meshes.clear();
      FindMeshes(*sphere, l.meshes);
      l.meshesShape = world().shapeChanges();
    }
    const float glow = std::max({kHeldGlow * eased, l.lit ? kLitGlow : 0.0f, cue, notNow});
    for (MeshRenderer* r : l.meshes) {
      r->lift = eased;
      r->glow = glow;
      r->nudge = nudge;
    }
  }
  // A sphere at rest again, or gone with its meshes, needs no more looking after.
  looked_.erase(std::remove_if(looked_.begin(), looked_.end(),
                               [cue](const Looked& l) {
                                 return !l.sphere || (l.lift <= 0.0f && l.wobble < 0.0f && !l.lit &&
                                                      l.lean == glm::vec3(0.0f) && cue <= 0.0f);
                               }),
                looked_.end());
}

void TouchFeedback::BuzzOnClearing() {
  // A check that found lines, or a special's effect: a clearing the finger should feel.
  const BoardController* c = board.Get();
  if (!c || !c->clearedLastFrame()) return;
  IHaptics* haptics = world().services.haptics;
  if (haptics && VibrationOn(world().services.settings)) haptics->Vibrate(buzzMilliseconds);
}

}  // namespace spindle
