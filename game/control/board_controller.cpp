#include "game/control/board_controller.h"

#include <algorithm>

#include "game/view/board_view.h"
#include "game/view/camera_orbit.h"
#include "game/view/hud.h"
#include "game/view/screens.h"
#include "game/view/touch_feedback.h"

namespace spindle {

using rules::EventKind;
using rules::SwipeAxis;
using rules::SwipeDirection;

void BoardController::Awake() {
  // A scene load starts the scene's part of the game afresh; the level, progress and records go on.
  if (play) play->ResetScene();
}

void BoardController::Start() {
  if (!play) return;
  play->SetLog(&world().log);
  play->store = world().services.settings;
  IResources* resources = world().services.resources;
  const std::optional<std::string> text = resources ? resources->LoadText("LevelsData") : std::nullopt;
  if (!text) {
    log().Error("JSON file not found in Resources");
    return;
  }
  play->LoadLevels(*text);
}

void BoardController::SyncClock() {
  play->SetClock(rules::Clock{world().frame(), world().time(), deltaTime()});
}

void BoardController::Update() {
  if (!play) return;
  SyncClock();
  const InputState& in = input();
  if (play->inputOpen) {
    if (in.buttonDown) {
      touchStartPos = in.pointer;
      // One pick per press: the sphere under the finger when the drag began, whatever turns or
      // moves under the press point while the button is held.
      pressedObject = PickAt(touchStartPos);
    }
    if (in.buttonUp && play->Released()) {
      SetOrbit(true);
      touchEndPos = in.pointer;
      DetectSwipe();
      pressedObject = nullptr;  // a release whose press went unseen picks nothing
    } else if (in.buttonUp) {
      // A swipe while a turn runs is not taken: the sphere says so.
      GameObject* hit = pressedObject.Get();
      SwipeDirection way = SwipeDirection::Right;
      if (hit && Pickable(*hit) &&
          SwipeOf(in.pointer - touchStartPos, way, swipeThreshold) != SwipeAxis::None)
        if (TouchFeedback* f = feedback.Get()) f->NotNow(*hit);
    }
    // A drag that began on a sphere swaps it, instead of turning the view.
    if (in.buttonHeld)
      if (const GameObject* hit = pressedObject.Get(); hit && Pickable(*hit)) SetOrbit(false);
  }
  atRest_ = play->AtRest();
  play->EarlyFrame(world().random, atRest_);
  if (Hud* h = hud.Get()) h->ShowCountdown(*play);
}

void BoardController::DetectSwipe() {
  log().Info("inside detect object");
  GameObject* hit = pressedObject.Get();
  if (!hit) return;
  log().Info(hit->name + " has tag: " + hit->tag);
  if (!Pickable(*hit)) return;
  log().Info("Swiped object: " + hit->name);
  SwipeDirection direction = SwipeDirection::Right;
  const SwipeAxis axis = SwipeOf(touchEndPos - touchStartPos, direction, swipeThreshold);
  if (axis == SwipeAxis::None) return;
  static constexpr const char* kSwipeLines[] = {"Right Swipe", "Left Swipe", "Up Swipe", "Down Swipe"};
  log().Info(kSwipeLines[static_cast<int>(direction)]);
  if (const BoardView* v = view.Get()) play->match.Swipe(v->SphereOf(hit), axis, direction);
}

void BoardController::LateUpdate() {
  if (!play) return;
  SyncClock();
  cleared_ = false;
  play->LateFrame();
  Present();
  play->EndFrame();
}

void BoardController::Present() {
  if (!play) return;
  rules::Events& events = play->match.events;
  for (const rules::Event& e : events.list) {
    if (e.kind == EventKind::Cleared) cleared_ = true;
    // The view turns again at the hand-over to the settling, and when a level is given up.
    if (e.kind == EventKind::OrbitFree || e.kind == EventKind::LevelAbandoned) SetOrbit(true);
  }
  if (BoardView* v = view.Get()) v->Apply(play->match, events);
  if (Hud* h = hud.Get()) h->Apply(*play, events);
  if (Screens* s = screens.Get()) s->Apply(events);
  events.clear();
}

SwipeAxis BoardController::SwipeOf(glm::vec2 d, SwipeDirection& direction, float threshold) {
  const float ax = std::abs(d.x), ay = std::abs(d.y);
  if (ax > threshold && ax > ay) {
    direction = d.x > 0 ? SwipeDirection::Right : SwipeDirection::Left;
    return SwipeAxis::Horizontal;
  }
  if (ay > threshold && ay > ax) {
    direction = d.y > 0 ? SwipeDirection::Up : SwipeDirection::Down;
    return SwipeAxis::Vertical;
  }
  return SwipeAxis::None;
}

bool BoardController::Pickable(const GameObject& object) const {
  return std::find(tagsList.begin(), tagsList.end(), object.tag) != tagsList.end();
}

void BoardController::SetOrbit(bool on) const {
  GameObject* c = Cam.Get();
  auto* orbit = c ? c->GetComponent<SwipeCameraController>() : nullptr;
  if (orbit && orbit->enabled() != on) orbit->SetEnabled(on);
}

GameObject* BoardController::SphereInRow(int col, int row) const {
  const BoardView* v = view.Get();
  const rules::Sphere* s = play ? play->match.board.FiledInTower(col, row) : nullptr;
  return v && s ? v->ObjectOf(s->id) : nullptr;
}

GameObject* BoardController::SphereAt(int row, int col) const {
  const BoardView* v = view.Get();
  const rules::Sphere* s = play ? play->match.board.FiledAt(row, col) : nullptr;
  return v && s ? v->ObjectOf(s->id) : nullptr;
}

GameObject* BoardController::PickAt(glm::vec2 screen) const {
  const Camera* cam = Camera::Main(world());
  if (!cam) return nullptr;
  GameObject* hit = Raycast(world(), cam->ScreenPointToRay(screen), swipeLayerMask);
  // Past the core's edge a rim of a sphere behind the cylinder can show between the side
  // spheres; a touch there would swap a sphere the player cannot see, in a mirrored direction.
  if (hit && hit->GetComponent<SphereView>() && !IsVisible(*hit)) return nullptr;
  return hit;
}

bool BoardController::IsVisible(const GameObject& sphere) const {
  const Camera* cam = Camera::Main(world());
  if (!cam) return false;
  const glm::vec3 s = cam->WorldToScreenPoint(sphere.position());
  return s.z > 0 && Raycast(world(), cam->ScreenPointToRay({s.x, s.y}), swipeLayerMask) == &sphere;
}

bool BoardController::IsTouchable(const GameObject& sphere) const {
  const Camera* cam = Camera::Main(world());
  if (!cam) return false;
  const glm::vec3 s = cam->WorldToScreenPoint(sphere.position());
  const glm::vec2 screen = world().screenSize;
  return s.z > 0 && s.x >= 0 && s.y >= 0 && s.x <= screen.x && s.y <= screen.y && IsVisible(sphere);
}

}  // namespace spindle
