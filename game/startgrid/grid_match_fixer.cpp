// Freeing a fresh board of ready-made lines before the player sees it, then dressing and
// revealing it.
#include "game/startgrid/grid_match_fixer.h"

#include <algorithm>
#include <string>

#include "game/board/dressing.h"
#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"

namespace spindle {

namespace {

/// A board that random colours cannot free of lines (a ring of one tower, say) must not
/// hang the game: after this many passes it is shown as it stands.
constexpr int kMaxPasses = 1000;

bool Contains(const std::vector<Ref<GameObject>>& list, GameObject* o) {
  for (const Ref<GameObject>& r : list)
    if (r.Get() == o) return true;
  return false;
}

/// Appends the run's spheres not selected yet, each with its log line.
void SelectRun(SwipeMatch& sm, const char* prefix) {
  for (const Ref<GameObject>& r : sm.TempCurrentSelected) {
    GameObject* o = r.Get();
    if (!o || Contains(sm.CurrentSelected, o)) continue;
    sm.CurrentSelected.push_back(r);
    sm.world().log.Info(prefix + o->name);
  }
}

/// The child at `index` of tower `col`, or null.
GameObject* ChildAt(const SwipeMatch& sm, int col, int index) {
  GameObject* tower = sm.Tower(col);
  return tower && index >= 0 && index < tower->childCount() ? tower->GetChild(index) : nullptr;
}

void ScanTower(SwipeMatch& sm, int col) {
  GameObject* tower = sm.Tower(col);
  sm.TempCurrentSelected.clear();
  if (!tower || tower->childCount() == 0) return;
  std::string current = tower->GetChild(0)->tag;
  int run = 0;
  const int n = tower->childCount();
  for (int i = 0; i < n; ++i) {
    GameObject* sphere = tower->GetChild(i);
    if (sphere->tag == current) {
      sm.TempCurrentSelected.push_back(sphere->ref());
      ++run;
    } else {
      if (run >= 3)
        SelectRun(sm, "Added: ");
      else
        sm.TempCurrentSelected.clear();
      current = sphere->tag;
      sm.TempCurrentSelected.push_back(sphere->ref());
      run = 1;
    }
    if (i == n - 1 && run >= 3) SelectRun(sm, "Added for deletion: ");
  }
}

/// One row around the ring, from tower 0, following a run across the seam; stops at the
/// first run of three or more that it selects.
void ScanRow(SwipeMatch& sm, int row) {
  const int n = sm.towerCount();
  sm.TempCurrentSelected.clear();
  for (int c = 0; c < n; ++c)
    if (!ChildAt(sm, c, row)) return;  // a fresh board has every row; anything else is not scanned
  int run = 0;
  bool wrapped = false;
  std::string current;
  for (int c = 0;; ++c) {
    GameObject* sphere = ChildAt(sm, c, row);
    if (c == 0) current = sphere->tag;
    if (sphere->tag == current) {
      ++run;
    } else if (run >= 3) {
      SelectRun(sm, "Added for deletion: ");
      return;
    } else {
      sm.TempCurrentSelected.clear();
      if (wrapped) return;
      run = 1;
    }
    sm.TempCurrentSelected.push_back(sphere->ref());
    current = sphere->tag;
    if (c == n - 1) {
      if (wrapped) {  // back at the last tower: the whole ring is one colour
        SelectRun(sm, "Added for deletion: ");
        return;
      }
      wrapped = true;
      if (ChildAt(sm, 0, row)->tag == sphere->tag) {
        c = -1;  // the run goes on across the seam, from tower 0
        continue;
      }
      if (run >= 3) {
        SelectRun(sm, "Added for deletion: ");
        sm.world().log.Info(std::to_string(run) + " in a ROW MATCH FOUND in row " + std::to_string(row));
      }
      return;
    }
  }
}

}  // namespace

void GridMatchFixer::Start() {
  if (GameObject* w = WaitScreen.Get()) w->SetActive(true);
  swipeMatch = GetComponent<SwipeMatch>();
}

void GridMatchFixer::Fix() {
  if (ShowActualLevels)
    SPINDLE_INVOKE(DisplayGrid, 1.0f);
  else
    SPINDLE_INVOKE(CheckForMatches, 1.0f);
}

void GridMatchFixer::DisplayGrid() {
  if (GameObject* w = WaitScreen.Get()) w->SetActive(false);
  PlaceInnerObjects();
  if (SwipeMatch* sm = swipeMatch.Get()) sm->AlignGrid();
}

void GridMatchFixer::CheckForMatches() {
  SwipeMatch* sm = swipeMatch.Get();
  if (!sm) return;
  // Passes run as a loop within this one frame, until a pass selects nothing.
  for (int pass = 0;; ++pass) {
    log().Info("inside check for matches from gid fixer");
    sm->TempCurrentSelected.clear();
    sm->CurrentSelected.clear();
    for (int c = 0; c < sm->towerCount(); ++c) ScanTower(*sm, c);
    for (int r = 0; r < sm->totalRows; ++r) ScanRow(*sm, r);
    log().Info("Fixing - current selected count: " + std::to_string(sm->CurrentSelected.size()));
    if (sm->CurrentSelected.empty()) {
      log().Info("Grid Fixed");
      break;
    }
    if (pass + 1 >= kMaxPasses) {
      log().Error("The start grid still holds lines after " + std::to_string(kMaxPasses) +
                  " passes; it is shown as it stands");
      sm->CurrentSelected.clear();
      break;
    }
    const std::vector<Ref<GameObject>> selected = sm->CurrentSelected;
    bool changed = false;
    for (const Ref<GameObject>& r : selected)
      if (GameObject* o = r.Get()) {
        const std::string before = o->tag;
        ChangeColor(o);
        changed = changed || o->tag != before;
      }
    if (!changed) {  // a palette of one colour: another pass would select the same spheres
      sm->CurrentSelected.clear();
      break;
    }
  }
  if (GameObject* w = WaitScreen.Get()) w->SetActive(false);
  PlaceInnerObjects();
  sm->AlignGrid();
}

void GridMatchFixer::ChangeColor(GameObject* sphere) {
  SwipeMatch* sm = swipeMatch.Get();
  if (!sphere || !sm) return;
  // The level's colours, as the refill draws them.
  const std::vector<std::string> colors = sm->LevelColors();
  const std::string old = sphere->tag;
  // Redrawing until the tag changes needs a second tag in the palette.
  if (std::all_of(colors.begin(), colors.end(), [&old](const std::string& c) { return c == old; })) {
    log().Error("Cannot recolour a " + old + " sphere: the palette has no other colour");
    return;
  }
  std::string tag;
  do {
    tag = colors[static_cast<size_t>(world().random.Range(static_cast<int>(colors.size())))];
  } while (tag == old);
  sm->ColorSphere(sphere, tag);
  log().Info("Changed from " + old + " to " + sphere->tag);
}

void GridMatchFixer::PlaceInnerObjects() {
  SwipeMatch* sm = swipeMatch.Get();
  if (!sm) return;
  for (int c = 0; c < sm->towerCount(); ++c) {
    GameObject* tower = sm->Tower(c);
    for (int r = 0; r < sm->totalRows; ++r)
      if (SphereScript* s = sm->GetSphereInRow(tower, r))
        DressSphere(*s->gameObject(), InnerObjects, YawOfColumn(sm->Rots, c));
  }
  GameObject* holder = LevelData.Get();
  const LoadJsonData* data = holder ? holder->GetComponent<LoadJsonData>() : nullptr;
  if (!data) return;
  for (const auto* list : {&data->trapCells, &data->iceBalls})
    for (const Ref<GameObject>& r : *list)
      if (GameObject* overlay = r.Get())
        if (overlay->childCount() > 0) overlay->GetChild(0)->SetActive(true);
}

}  // namespace spindle
