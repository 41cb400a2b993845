#include "game/control/board_controller.h"

#include <algorithm>

#include "game/view/board_view.h"
#include "game/view/camera_orbit.h"
#include "game/view/hud.h"
#include "game/view/play_cues.h"
#include "game/view/screens.h"
#include "game/view/touch_feedback.h"

namespace spindle {

namespace {

/// How much of a sphere's disc must show for a finger to aim at it.
constexpr float kAimableShare = 0.75f;

}  // namespace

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
  play->LoadLevels(*text, "LevelsData", resources->CheckedAtBuild("LevelsData"));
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
  // A turn, the level's end or a level change puts a lifted sphere down.
  if (!play->TakesMove()) lifted_ = nullptr;
  atRest_ = play->AtRest();
  play->EarlyFrame(world().random, atRest_);
  if (Hud* h = hud.Get()) h->ShowCountdown(*play);
}

void BoardController::DetectSwipe() {
  log().Info("inside detect object");
  GameObject* hit = pressedObject.Get();
  const bool tap = IsTap(touchEndPos - touchStartPos);
  // A tap off the spheres (beside the board, on its core) puts a lifted sphere down.
  if (!hit) {
    if (tap) lifted_ = nullptr;
    return;
  }
  log().Info(hit->name + " has tag: " + hit->tag);
  if (!Pickable(*hit)) {
    if (tap) lifted_ = nullptr;
    return;
  }
  log().Info("Swiped object: " + hit->name);
  if (tap) return Tapped(*hit);
  SwipeDirection direction = SwipeDirection::Right;
  const SwipeAxis axis = SwipeOf(touchEndPos - touchStartPos, direction, swipeThreshold);
  if (axis == SwipeAxis::None) return;
  lifted_ = nullptr;
  SwipeSphere(*hit, axis, direction);
}

void BoardController::SwipeSphere(GameObject& sphere, SwipeAxis axis, SwipeDirection direction) {
  static constexpr const char* kSwipeLines[] = {"Right Swipe", "Left Swipe", "Up Swipe", "Down Swipe"};
  log().Info(kSwipeLines[static_cast<int>(direction)]);
  if (const BoardView* v = view.Get()) play->match.Swipe(v->SphereOf(&sphere), axis, direction);
}

void BoardController::Tapped(GameObject& sphere) {
  GameObject* first = Lifted();
  const BoardView* v = view.Get();
  const rules::Board& board = play->match.board;
  const rules::Sphere* a = first && v ? board.Get(v->SphereOf(first)) : nullptr;
  const rules::Sphere* b = v ? board.Get(v->SphereOf(&sphere)) : nullptr;
  lifted_ = first == &sphere ? nullptr : sphere.ref();  // the same sphere again puts it down
  if (!a || !b || first == &sphere) return;
  // A neighbour, round the ring too: the lifted sphere swipes toward it.
  for (const SwipeDirection way :
       {SwipeDirection::Right, SwipeDirection::Left, SwipeDirection::Up, SwipeDirection::Down}) {
    int row = 0, col = 0;
    if (!rules::SwipeTarget(board.towers(), board.rows(), a->row, a->col, rules::NameOf(way), row, col) ||
        row != b->row || col != b->col)
      continue;
    lifted_ = nullptr;
    const bool across = way == SwipeDirection::Right || way == SwipeDirection::Left;
    return SwipeSphere(*first, across ? SwipeAxis::Horizontal : SwipeAxis::Vertical, way);
  }
}

GameObject* BoardController::Lifted() const {
  GameObject* o = lifted_.Get();
  return o && !o->destroyPending() && play && play->TakesMove() ? o : nullptr;
}

bool BoardController::IsTap(glm::vec2 travel) const {
  return std::abs(travel.x) <= tapSlop && std::abs(travel.y) <= tapSlop;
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
  if (PlayCues* c = cues.Get()) c->Apply(events);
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

std::vector<BoardController::Disc> BoardController::Discs() const {
  std::vector<Disc> discs;
  const Camera* cam = Camera::Main(world());
  if (!cam) return discs;
  const glm::vec3 across = cam->gameObject()->rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
  world().ForEachOfType<SphereCollider>([&](SphereCollider* c) {
    GameObject* o = c->gameObject();
    if (!c->enabled() || o->layer < 0 || o->layer > 31 || !(swipeLayerMask & (1u << o->layer)) ||
        !o->GetComponent<SphereView>())
      return true;
    const glm::mat4 m = o->localToWorld();
    const glm::vec3 centre(m[3]);
    const float radius = c->radius * glm::length(glm::vec3(m[0])) * shownShare;
    const glm::vec3 at = cam->WorldToScreenPoint(centre);
    if (at.z <= 0.0f) return true;
    const glm::vec3 edge = cam->WorldToScreenPoint(centre + across * radius);
    discs.push_back({o, {at.x, at.y}, glm::distance(glm::vec2(edge), glm::vec2(at)), at.z});
    return true;
  });
  return discs;
}

GameObject* BoardController::CoreBefore(glm::vec2 screen, const GameObject* sphere) const {
  const Camera* cam = Camera::Main(world());
  if (!cam) return nullptr;
  Ray ray = cam->ScreenPointToRay(screen);
  ray.direction = glm::normalize(ray.direction);
  float t = 0.0f;
  GameObject* core = Raycast(world(), ray, coreLayerMask, &t);
  if (!core || !sphere) return core;
  // Where the ray enters the sphere's collider (at its nearest point to the ray if it misses).
  const SphereCollider* collider = sphere->GetComponent<SphereCollider>();
  const float r = collider ? collider->radius * glm::length(glm::vec3(sphere->localToWorld()[0])) : 0.0f;
  const glm::vec3 toCentre = sphere->position() - ray.origin;
  const float along = glm::dot(toCentre, ray.direction);
  const float miss = glm::dot(toCentre, toCentre) - along * along;
  return t < along - std::sqrt(std::max(0.0f, r * r - miss)) ? core : nullptr;
}

float BoardController::ShareShown(const std::vector<Disc>& discs, size_t i) const {
  // The disc's centre and two rings of points round it, each seen where no nearer disc holds
  // it and the core does not stand before it.
  const Disc& d = discs[i];
  int seen = 0, points = 0;
  for (const float ring : {0.0f, 0.45f, 0.85f})
    for (int k = 0; k < (ring > 0.0f ? 8 : 1); ++k, ++points) {
      const float a = glm::two_pi<float>() * static_cast<float>(k) / 8.0f;
      const glm::vec2 p = d.centre + ring * d.radius * glm::vec2(std::cos(a), std::sin(a));
      bool covered = false;
      for (size_t j = 0; j < discs.size() && !covered; ++j)
        covered = discs[j].depth < d.depth && glm::distance(p, discs[j].centre) <= discs[j].radius;
      seen += !covered && !CoreBefore(p, d.sphere) ? 1 : 0;
    }
  return static_cast<float>(seen) / static_cast<float>(points);
}

GameObject* BoardController::PickAt(glm::vec2 screen) const {
  // The nearest sphere whose shown disc holds the point, unless the core stands before it; a
  // sphere too hidden to aim at (seen edge-on behind its neighbour) takes no touch.
  const std::vector<Disc> discs = Discs();
  size_t nearest = discs.size();
  for (size_t i = 0; i < discs.size(); ++i)
    if (glm::distance(screen, discs[i].centre) <= discs[i].radius &&
        (nearest == discs.size() || discs[i].depth < discs[nearest].depth))
      nearest = i;
  if (nearest == discs.size()) return CoreBefore(screen, nullptr);
  if (GameObject* core = CoreBefore(screen, discs[nearest].sphere)) return core;
  return ShareShown(discs, nearest) >= kAimableShare ? discs[nearest].sphere : nullptr;
}

bool BoardController::IsVisible(const GameObject& sphere) const {
  const std::vector<Disc> discs = Discs();
  for (size_t i = 0; i < discs.size(); ++i)
    if (discs[i].sphere == &sphere) return ShareShown(discs, i) >= kAimableShare;
  return false;
}

bool BoardController::IsTouchable(const GameObject& sphere) const {
  const Camera* cam = Camera::Main(world());
  if (!cam) return false;
  const glm::vec3 s = cam->WorldToScreenPoint(sphere.position());
  const glm::vec2 screen = world().screenSize;
  return s.z > 0 && s.x >= 0 && s.y >= 0 && s.x <= screen.x && s.y <= screen.y && IsVisible(sphere);
}

}  // namespace spindle
