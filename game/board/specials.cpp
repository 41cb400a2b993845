// Special spheres: making line clearers and colour bombs, and the effects they set off
// (one ring or tower, one colour, the whole board, three towers then three rings), with the
// points and bonus seconds each effect grants.
#include <algorithm>
#include <array>
#include <string>

#include "game/board/countdown_timer.h"
#include "game/board/dressing.h"
#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"
#include "game/rearrangement/rearrangement.h"

namespace spindle {

namespace {

bool IsSelected(const std::vector<Ref<GameObject>>& selected, GameObject* sphere) {
  const Ref<GameObject> ref(sphere);
  return std::find(selected.begin(), selected.end(), ref) != selected.end();
}

void SelectUnlessSelected(std::vector<Ref<GameObject>>& selected, GameObject* sphere) {
  if (sphere && !IsSelected(selected, sphere)) selected.push_back(sphere->ref());
}

/// Every child of a tower, in child order, unless already selected.
void SelectTower(std::vector<Ref<GameObject>>& selected, GameObject* tower) {
  if (!tower) return;
  for (int i = 0; i < tower->childCount(); ++i) SelectUnlessSelected(selected, tower->GetChild(i));
}

/// The child at the row's index in every tower (the child order is the row order). A tower
/// with fewer children (a finished level leaves emptied towers unfilled) gives nothing.
void SelectRing(std::vector<Ref<GameObject>>& selected, const SwipeMatch& sm, int row) {
  if (row < 0) return;
  for (int c = 0; c < sm.towerCount(); ++c)
    if (GameObject* tower = sm.Tower(c); tower && row < tower->childCount())
      SelectUnlessSelected(selected, tower->GetChild(row));
}

/// Whether the level check that closed the last clearing ended the level: every win
/// condition met, or one open on the last allowed move. No refill follows such a check,
/// so an effect still running must not reach into the board again.
bool LevelDecided(const SwipeMatch& sm) {
  const Level* level = sm.CurrentLevel();
  if (!level) return false;  // without a record the check lets the board go on
  const bool open = std::any_of(level->WinConditions.begin(), level->WinConditions.end(),
                                [](const WinCondition& c) { return c.Done < c.Need; });
  return !open || sm.moveCount == level->MaxMoves;
}

/// Empties the towers in the frame in which the rebuild after a destroy-everything makes its
/// board. The refill cascade of that destroy-everything has filled the emptied towers by
/// then; without this, every cell would hold two spheres, both pickable.
Task ClearTowersBeforeRebuild(Ref<SwipeMatch> board) {
  co_await Seconds(1.0);  // the rebuild's own wait; started first, this runs first in that frame
  if (SwipeMatch* sm = board.Get()) sm->ClearGrid();
}

}  // namespace

// ---- shared by every effect ----

void SwipeMatch::GrantTimeBonus(int seconds) {
  if (CountdownTimer* t = timer.Get()) t->timeRemaining += static_cast<float>(seconds);
  addedTime += seconds;
  if (Label* label = AddedTime.Get()) {
    std::string text = "+";
    text += std::to_string(seconds);
    text += " secs";
    label->text = std::move(text);
  }
  StartCoroutine(TimePop());
}

void SwipeMatch::AwardEffectPoints(int points) {
  scoreEachBall = 10;
  AwardPoints(points);
}

void SwipeMatch::BuildReplacementColumn(int col) {
  std::vector<Ref<GameObject>> column = MakeColumn(col, true);
  if (!column.empty()) StartCoroutine(MoveSpheresDown(0, totalRows, std::move(column)));
}

// ---- making specials ----

void SwipeMatch::CreateSuperball(int row, int col, SpecialKind name, glm::vec3 /*pos*/, LineType type,
                                 const std::string& color) {
  GameObject* tower = Tower(col);
  if (!tower) {
    log().Error("No tower " + std::to_string(col) + " for a special sphere");
    return;
  }
  GameObject* sphere = nullptr;
  if (name == SpecialKind::ColorBomb) {
    if (!ColorBallPrefab) return;
    sphere = Instantiate(*ColorBallPrefab, tower);
    sphere->tag = "ColorBomb";
  } else if (name == SpecialKind::Enhanced) {
    if (!EnhancedBallPrefab) return;
    sphere = Instantiate(*EnhancedBallPrefab, tower);
    DetermineEnhanced(sphere, type, color);
  } else {
    log().Error("No special sphere to make at row " + std::to_string(row) + ", col " + std::to_string(col));
    return;
  }
  if (auto* s = sphere->GetComponent<SphereScript>()) {
    s->row = row;
    s->col = col;
  }
  // In front of the matched sphere it replaces, which the clearing destroys: before the first
  // child filed at its row or above, so that a second special made in the same tower by the
  // same clearing keeps the child order the row order once the matched spheres are gone.
  int index = 0;
  while (index < tower->childCount()) {
    const GameObject* child = tower->GetChild(index);
    const auto* cs = child->GetComponent<SphereScript>();
    if (child != sphere && cs && cs->row >= row) break;
    ++index;
  }
  sphere->SetSiblingIndex(std::min(index, tower->childCount() - 1));
  // Its cell's slot, not the matched sphere's position `pos`: a sphere still dropping would
  // leave the special floating above its row.
  sphere->localPosition = SlotPosition(row);
  if (const std::optional<float> yaw = YawOfColumn(Rots, col)) {
    const glm::vec3 e = sphere->eulerAngles();
    sphere->SetEulerAngles({e.x, *yaw, e.z});
  }
}

void SwipeMatch::DetermineEnhanced(GameObject* sphere, LineType type, const std::string& color) {
  if (!sphere) return;
  log().Info("Matched Color: " + color + "   Type:" + NameOf(type));
  sphere->tag = color;
  const int shown = ClearerChildIndexOf(color);
  if (shown >= 0 && shown < sphere->childCount()) sphere->GetChild(shown)->SetActive(true);
  GameObject* colourChild = sphere->childCount() > 0 ? sphere->GetChild(std::max(shown, 0)) : nullptr;
  auto* script = sphere->GetComponent<SphereScript>();
  if (script) script->isEnhanced = true;
  const bool row = type == LineType::Row;
  const int hidden = row ? 1 : 0;
  if (row && script) script->isHorizontal = true;
  if (colourChild && hidden < colourChild->childCount()) colourChild->GetChild(hidden)->SetActive(false);
  log().Info(row ? "child 1 off" : "child 0 off");
}

// ---- effects ----

void SwipeMatch::ApplyEnhanced(SwipeAxis direction, int row, int col) {
  if (direction == SwipeAxis::Horizontal) {
    SelectRing(CurrentSelected, *this, row);
  } else {
    SelectTower(CurrentSelected, Tower(col));
    BuildReplacementColumn(col);
  }
  const int n = static_cast<int>(CurrentSelected.size());
  AwardEffectPoints(10 * n);
  GrantTimeBonus(n);
  CreateVfx(Effect::StarHit);
}

void SwipeMatch::ApplyColorBomb(const std::string& color) {
  colorBombing = true;
  for (int c = 0; c < towerCount(); ++c)
    if (GameObject* tower = Tower(c))
      for (int i = 0; i < tower->childCount(); ++i)
        if (GameObject* child = tower->GetChild(i); child->tag == color)
          CurrentSelected.push_back(child->ref());
  const int n = static_cast<int>(CurrentSelected.size());
  GrantTimeBonus(n);
  AwardEffectPoints(10 * n);
  CreateVfx(Effect::ElectroHit);
  DestroyMatchedObjects();
}

void SwipeMatch::DestroyEverything() {
  // Spheres already on their way out this frame were counted by whoever cleared them.
  auto eachSphere = [this](auto&& action) {
    for (int c = 0; c < towerCount(); ++c)
      if (GameObject* tower = Tower(c))
        for (int i = 0; i < tower->childCount(); ++i)
          if (GameObject* child = tower->GetChild(i); !child->destroyPending()) action(*child);
  };
  if (StarHitPrefab)
    eachSphere([this](GameObject& sphere) {
      const glm::vec3 at = sphere.position();
      Instantiate(*StarHitPrefab)->SetPosition(at);
    });

  if (LoadJsonData* data = levelData.Get()) {
    auto breakAll = [this](const std::vector<Ref<GameObject>>& overlays, const char* cell) {
      for (const Ref<GameObject>& r : overlays)
        if (GameObject* o = r.Get(); o && !o->destroyPending()) {
          UpdateWinConditions("", cell);
          Destroy(o);
        }
    };
    breakAll(data->iceBalls, "Glass");
    breakAll(data->trapCells, "Trap");
  }

  log().Info("Destroying default grid");
  eachSphere([this](GameObject& sphere) {
    UpdateWinConditions(sphere.tag, "");
    Destroy(&sphere);
  });
  PlaySfx(1);
  CheckWin();
  StartCoroutine(ClearTowersBeforeRebuild(Ref<SwipeMatch>(this)));
  StartCoroutine(RefreshGrid());
}

Task SwipeMatch::Apply3Line(int row, int col) {
  const int n = towerCount();
  const int r = totalRows;

  // Step 1: the centre tower and its two neighbours around the ring.
  in3line = true;
  if (col > 0 && col < n - 1) {
    col1 = col - 1;
    col2 = col + 1;
  } else if (col == 0) {
    col1 = 1;
    col2 = n - 1;
  } else {
    col1 = col - 1;
    col2 = 0;
  }
  const std::array<int, 3> towers = {col, col1, col2};
  for (int c : towers) SelectTower(CurrentSelected, Tower(c));
  for (int c : towers) BuildReplacementColumn(c);
  AwardEffectPoints(30 * r);
  GrantTimeBonus(3 * r);
  CreateVfx(Effect::StarHit);
  DestroyMatchedObjects();
  // A level ended by a step gets no refill and is decided: the effect goes no further. It
  // still keeps in3line for the step's second, so that a refill started by an earlier step
  // runs no match check on the finished level either.
  bool ended = LevelDecided(*this);
  co_await Seconds(1.0);
  if (ended) {
    in3line = false;
    co_return;
  }

  // Step 2: the centre row and its two neighbours; rows do not wrap.
  CurrentSelected.clear();
  if (row > 0 && row < r - 1) {
    row1 = row - 1;
    row2 = row + 1;
  } else if (row == 0) {
    row1 = 1;
    row2 = 2;
  } else {
    row1 = row - 1;
    row2 = row - 2;
  }
  log().Info("will remove rows:" + std::to_string(row) + " " + std::to_string(row1) + " and " +
             std::to_string(row2));
  for (int ringRow : {row, row1, row2}) SelectRing(CurrentSelected, *this, ringRow);
  AwardEffectPoints(30 * n);
  GrantTimeBonus(3 * n);
  CreateVfx(Effect::StarHit);
  DestroyMatchedObjects();
  ended = LevelDecided(*this);
  co_await Seconds(1.0);
  if (ended) {
    in3line = false;
    co_return;
  }

  // Step 3: the cascade's match check, held back while the effect ran.
  if (Rearrangement* re = rearrangement()) re->fromrearrange = false;
  CheckAllMatches();
  in3line = false;
}

}  // namespace spindle
