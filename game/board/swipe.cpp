// The player's move: reading the drag, picking the sphere and its neighbour, the swap
// animation and what a finished swap sets off.
#include <algorithm>
#include <string>

#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/level_records.h"
#include "game/levels/load_json_data.h"
#include "game/presentation/camera_orbit.h"
#include "game/rearrangement/rearrangement.h"

namespace spindle {

namespace {

SwipeCameraController* OrbitOf(const Ref<GameObject>& cam) {
  GameObject* c = cam.Get();
  return c ? c->GetComponent<SwipeCameraController>() : nullptr;
}

bool IsTag(const std::vector<std::string>& tags, const std::string& tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

}  // namespace

void SwipeMatch::Update() {
  const InputState& in = input();
  if (in.GetKeyDown(Key::UpArrow)) RowChecker();
  if (!gameState) return;
  if (in.buttonDown) {
    touchStartPos = in.pointer;
    // One pick per press: the sphere under the finger when the drag began, whatever turns
    // or moves under the press point while the button is held.
    pressedObject = PickAt(touchStartPos);
  }
  if (in.buttonUp && !inProcess && !swapTurnOpen && !levelDecided) {
    if (SwipeCameraController* orbit = OrbitOf(Cam)) orbit->SetEnabled(true);
    touchEndPos = in.pointer;
    rearranged = false;
    DetectSwipe();
    pressedObject = nullptr;  // a release whose press went unseen picks nothing
  }
  if (in.buttonHeld) DisableCamRevol();
}

void SwipeMatch::DetectSwipe() {
  reverseSwap = false;
  DetectObject();
  const glm::vec2 d = touchEndPos - touchStartPos;
  const float ax = std::abs(d.x), ay = std::abs(d.y);
  SwipeDirection direction = SwipeDirection::Right;
  if (ax > swipeThreshold && ax > ay && objectFound) {
    swipeType = SwipeAxis::Horizontal;
    direction = touchEndPos.x > touchStartPos.x ? SwipeDirection::Right : SwipeDirection::Left;
  } else if (ay > swipeThreshold && ay > ax && objectFound) {
    swipeType = SwipeAxis::Vertical;
    direction = touchEndPos.y > touchStartPos.y ? SwipeDirection::Up : SwipeDirection::Down;
  } else {
    return;
  }
  static constexpr const char* kSwipeLines[] = {"Right Swipe", "Left Swipe", "Up Swipe", "Down Swipe"};
  log().Info(kSwipeLines[static_cast<int>(direction)]);
  DetectNeighbor(swipeType, direction, thisRow, thisCol);
}

void SwipeMatch::DetectObject() {
  log().Info("inside detect object");
  objectFound = false;
  GameObject* hit = pressedObject.Get();
  if (!hit) return;
  log().Info(hit->name + " has tag: " + hit->tag);
  if (!IsTag(tagsList, hit->tag)) return;
  log().Info("Swiped object: " + hit->name);
  objectFound = true;
  if (const auto* s = hit->GetComponent<SphereScript>()) {
    thisRow = s->row;
    thisCol = s->col;
  }
  swippedObject = hit;
}

GameObject* SwipeMatch::PickAt(glm::vec2 screen) const {
  const Camera* cam = Camera::Main(world());
  if (!cam) return nullptr;
  GameObject* hit = Raycast(world(), cam->ScreenPointToRay(screen), swipeLayerMask);
  // Past the core's edge a rim of a sphere behind the cylinder can show between the side
  // spheres; a touch there would swap a sphere the player cannot see, in a mirrored direction.
  if (hit && hit->GetComponent<SphereScript>() && !IsVisible(*hit)) return nullptr;
  return hit;
}

bool SwipeMatch::IsVisible(const GameObject& sphere) const {
  const Camera* cam = Camera::Main(world());
  if (!cam) return false;
  const glm::vec3 s = cam->WorldToScreenPoint(sphere.position());
  return s.z > 0 && Raycast(world(), cam->ScreenPointToRay({s.x, s.y}), swipeLayerMask) == &sphere;
}

bool SwipeMatch::IsTouchable(const GameObject& sphere) const {
  const Camera* cam = Camera::Main(world());
  if (!cam) return false;
  const glm::vec3 s = cam->WorldToScreenPoint(sphere.position());
  const glm::vec2 screen = world().screenSize;
  return s.z > 0 && s.x >= 0 && s.y >= 0 && s.x <= screen.x && s.y <= screen.y && IsVisible(sphere);
}

void SwipeMatch::DetectNeighbor(SwipeAxis side, SwipeDirection dir, int row, int col) {
  log().Info(std::string("Asked: ") + NameOf(side) + " " + NameOf(dir) + " " + std::to_string(row) + " " +
             std::to_string(col));
  const int n = towerCount();
  int r = 0, c = 0;
  if (side == SwipeAxis::Vertical) {
    c = col;
    r = dir == SwipeDirection::Up ? row + 1 : row - 1;
  } else if (side == SwipeAxis::Horizontal) {
    r = row;
    if (dir == SwipeDirection::Right)
      c = col == 0 ? n - 1 : col - 1;
    else
      c = col + 1 == n ? 0 : col + 1;
  }
  log().Info("Looking for row" + std::to_string(r) + " col" + std::to_string(c));
  // Towers do not wrap; the bound is read from tower 0 whatever the target tower.
  const GameObject* tower0 = Tower(0);
  const int rows = tower0 ? tower0->childCount() : 0;
  if (r < 0 || r >= rows) {
    log().Info("Invalid seek");
    return;
  }
  DetectNeighbor2(r, c);
}

void SwipeMatch::DetectNeighbor2(int row, int col) {
  GameObject* picked = swippedObject.Get();
  for (int t = 0; t < towerCount(); ++t) {
    GameObject* tower = Tower(t);
    if (!tower) continue;
    for (int i = 0; i < tower->childCount(); ++i) {
      GameObject* child = tower->GetChild(i);
      const auto* s = child->GetComponent<SphereScript>();
      if (!s || s->row != row || s->col != col) continue;
      StartCoroutine(SwapObjects(child->ref(), swippedObject));
      log().Info(child->name + " swapped with " + (picked ? picked->name : std::string()));
      break;
    }
  }
}

Task SwipeMatch::SwapObjects(Ref<GameObject> object1, Ref<GameObject> object2) {
  // A swap needs both spheres; without them (a swap back whose pair is gone) the turn is over.
  auto lost = [this](const char* when) {
    log().Error(std::string("Swap stopped ") + when + ": one of its spheres is gone");
    if (reverseSwap) inProcess = false;
    swapTurnOpen = false;
  };
  if (!object1 || !object2) {
    lost("before it began");
    co_return;
  }

  bool trapped = false;
  if (const LoadJsonData* data = levelData.Get())
    for (const Ref<GameObject>& obj : {object1, object2}) {
      const auto* s = obj->GetComponent<SphereScript>();
      for (const Ref<GameObject>& trapRef : data->trapCells) {
        const GameObject* trap = trapRef.Get();
        const auto* cell = trap ? trap->GetComponent<Iceball>() : nullptr;
        if (s && cell && s->row == cell->row && s->col == cell->col) {
          log().Info("trap found");
          trapped = true;
          break;
        }
      }
      if (trapped) break;
    }
  log().Info(std::string("TRAP: ") + (trapped ? "True" : "False"));
  if (trapped) co_return;

  float duration = 0.0f;
  if (reverseSwap) {
    duration = reverseSwapDuration;
    PlaySfx(2);
  } else {
    SavedObject1 = object1;
    SavedObject2 = object2;
    swapTurnOpen = true;  // held until this turn ends or is swapped back
    cascadeChecks = 0;
    ++moveCount;
    duration = swapDuration;
    if (Label* label = movestext.Get()) {
      const Level* level = CurrentLevel();
      label->text =
          std::to_string(moveCount) + "/" + (level ? std::to_string(level->MaxMoves) : std::string("?"));
    }
  }

  const glm::vec3 p1 = object1->position();
  const glm::vec3 p2 = object2->position();
  float elapsed = 0.0f;
  for (;;) {
    GameObject* o1 = object1.Get();
    GameObject* o2 = object2.Get();
    if (!o1 || !o2) {
      lost("in mid-move");
      co_return;
    }
    if (elapsed >= duration) {
      o1->SetPosition(p2);
      o2->SetPosition(p1);
      SwapSuccess(o1, o2);
      co_return;
    }
    const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
    o1->SetPosition(p1 + (p2 - p1) * t);
    o2->SetPosition(p2 + (p1 - p2) * t);
    elapsed += deltaTime();
    co_await NextFrame();
  }
}

void SwipeMatch::SwapSuccess(GameObject* object1, GameObject* object2) {
  if (!object1 || !object2) return;
  TwoSwipedOnes.clear();
  TwoSwipedOnes.push_back(object1->ref());
  TwoSwipedOnes.push_back(object2->ref());

  auto* s1 = object1->GetComponent<SphereScript>();
  auto* s2 = object2->GetComponent<SphereScript>();
  if (s1 && s2) {
    std::swap(s1->row, s2->row);
    std::swap(s1->col, s2->col);
  }
  const int newRow1 = s1 ? s1->row : 0, newCol1 = s1 ? s1->col : 0;
  const int newRow2 = s2 ? s2->row : 0, newCol2 = s2 ? s2->col : 0;
  // Keep each tower's child order equal to its row order.
  if (swipeType == SwipeAxis::Horizontal) {
    if (GameObject* t = Tower(newCol1)) object1->SetParent(t, true);
    object1->SetSiblingIndex(newRow1);
    if (GameObject* t = Tower(newCol2)) object2->SetParent(t, true);
  } else {
    object1->SetSiblingIndex(newRow1);
  }
  object2->SetSiblingIndex(newRow2);

  const bool bomb1 = object1->tag == "ColorBomb", bomb2 = object2->tag == "ColorBomb";
  if (bomb1 != bomb2) {
    log().Info("Applying color bomb to objects of color " + object1->tag);
    rearranged = true;
    CurrentSelected.clear();
    CurrentSelected.push_back(bomb1 ? object1->ref() : object2->ref());
    ApplyColorBomb(bomb1 ? object2->tag : object1->tag);
  } else if (bomb1 && bomb2) {
    log().Info("Destroy everything");
    rearranged = true;
    const int cells = totalRows * towerCount();
    GrantTimeBonus(cells);
    AwardEffectPoints(10 * cells);
    DestroyEverything();
  } else if (s1 && s2 && s1->isEnhanced && s2->isEnhanced) {
    log().Info("Destroy 3x3 originating from row" + std::to_string(newRow2));
    rearranged = true;
    StartCoroutine(Apply3Line(newRow2, newCol2));
  } else if (reverseSwap) {
    inProcess = false;
    swapTurnOpen = false;
    // The last allowed move made no line: with a condition still open the level is lost.
    LoseIfOutOfMoves();
  } else {
    Rearrangement* re = rearrangement();
    if (re) re->fromrearrange = false;
    SPINDLE_INVOKE(CheckAllMatches, re ? re->RearrangementTime : 0.0f);
  }
}

void SwipeMatch::DisableCamRevol() {
  GameObject* hit = pressedObject.Get();
  if (!hit) return;
  SwipeCameraController* orbit = OrbitOf(Cam);
  if (orbit && orbit->enabled() && IsTag(tagsList, hit->tag)) orbit->SetEnabled(false);
}

}  // namespace spindle
