// Taking matched spheres off the board, and the building blocks used whenever spheres
// appear or fall: the drop, dropping a fresh board into place, rebuilding it, dressing a
// sphere and the hit effects.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/board/dressing.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/rearrangement/rearrangement.h"
#include "game/startgrid/grid_match_fixer.h"

namespace spindle {

namespace {

// Whether `index` is new to `seen` (kept sorted), adding it. A clearing walks a few dozen
// spheres, so a sorted list does what a hash set would, without the hash table's code.
bool FirstVisit(std::vector<uint32_t>& seen, uint32_t index) {
  const auto at = std::lower_bound(seen.begin(), seen.end(), index);
  if (at != seen.end() && *at == index) return false;
  seen.insert(at, index);
  return true;
}

}  // namespace

// ---- dressing ----

std::optional<float> YawOfColumn(const std::vector<float>& rots, int col) {
  if (col < 0 || col >= static_cast<int>(rots.size())) return std::nullopt;
  return rots[static_cast<size_t>(col)];
}

bool IsInnerObject(const GameObject& child) {
  return child.GetComponent<MeshRenderer>() && !child.GetComponent<Iceball>() && !child.destroyPending();
}

GameObject* DressSphere(GameObject& sphere, const std::vector<PrefabRef>& innerObjects,
                        std::optional<float> yaw) {
  GameObject* inner = nullptr;
  const int index = ColorIndexOf(sphere.tag);
  if (index >= 0 && index < static_cast<int>(innerObjects.size()) &&
      innerObjects[static_cast<size_t>(index)]) {
    inner = sphere.world().Instantiate(*innerObjects[static_cast<size_t>(index)], &sphere);
    inner->localPosition = {0.0f, sphere.tag == "Purple" ? -0.37f : 0.0f, 0.0f};
  }
  if (auto* r = sphere.GetComponent<MeshRenderer>()) r->rendererEnabled = false;
  if (yaw) {
    const glm::vec3 e = sphere.eulerAngles();
    sphere.SetEulerAngles({e.x, *yaw, e.z});
  }
  return inner;
}

void SwipeMatch::PlaceInner(GameObject* sphere) {
  if (!sphere) return;
  static const std::vector<PrefabRef> kNone;
  const GridMatchFixer* f = fixer();
  const auto* s = sphere->GetComponent<SphereScript>();
  DressSphere(*sphere, f ? f->InnerObjects : kNone, s ? YawOfColumn(Rots, s->col) : std::nullopt);
}

void SwipeMatch::RecolorSphere(GameObject* sphere, const std::string& tag) {
  if (!sphere) return;
  ColorSphere(sphere, tag);
  bool dressed = false;
  for (int i = 0; i < sphere->childCount(); ++i) {
    GameObject* child = sphere->GetChild(i);
    if (IsInnerObject(*child)) {
      child->SetActive(false);
      Destroy(child);
      dressed = true;
    }
  }
  const auto* mr = sphere->GetComponent<MeshRenderer>();
  if (dressed || (mr && !mr->rendererEnabled)) PlaceInner(sphere);
}

std::vector<std::string> SwipeMatch::LevelColors() {
  const Level* level = CurrentLevel();
  if (level && !level->Colors.empty()) return level->Colors;
  // Nothing to draw from: say so once per level, and keep the board playable.
  if (emptyColorsReportedLevel != LevelManager::level_id) {
    emptyColorsReportedLevel = LevelManager::level_id;
    log().Error("Level " + std::to_string(LevelManager::level_id) +
                (level ? " has no colours" : " does not exist") +
                "; new spheres take the board's six colours");
  }
  return ColorTagList();
}

std::string SwipeMatch::RandomLevelColor() {
  const std::vector<std::string> colors = LevelColors();
  return colors[static_cast<size_t>(world().random.Range(static_cast<int>(colors.size())))];
}

// ---- clearing ----

void SwipeMatch::DestroyMatchedObjects() {
  Rearrangement* re = rearrangement();
  if (re) re->RemoveDuplicates();

  // Specials earned by the lines just found take the place of their line's sphere.
  if (!in3line) {
    const std::vector<SuperballInfo> earned = Superballs;
    for (const SuperballInfo& info : earned) {
      GameObject* at = nullptr;
      for (const Ref<GameObject>& r : CurrentSelected) {
        GameObject* o = r.Get();
        const auto* s = o ? o->GetComponent<SphereScript>() : nullptr;
        if (s && s->row == info.row && s->col == info.col) {
          at = o;
          break;
        }
      }
      if (info.name != SpecialKind::None && at)
        CreateSuperball(info.row, info.col, info.name, at->position(), info.type, info.color);
    }
    Superballs.clear();
  }

  // Line clearers append their ring or tower; the length is read afresh so that clearers
  // reached by another go off in this same walk. Each goes off once.
  std::vector<uint32_t> fired;
  for (size_t i = 0; i < CurrentSelected.size(); ++i) {
    GameObject* o = CurrentSelected[i].Get();
    const auto* s = o ? o->GetComponent<SphereScript>() : nullptr;
    if (!s || !s->isEnhanced || !FirstVisit(fired, o->index())) continue;
    const int row = s->row, col = s->col;
    ApplyEnhanced(s->isHorizontal ? SwipeAxis::Horizontal : SwipeAxis::Vertical, row, col);
  }

  LoadJsonData* data = levelData.Get();
  GameObject* cam = Cam.Get();
  const glm::quat camRotation = cam ? cam->rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const bool cascade = re && re->fromrearrange;
  std::vector<uint32_t> cleared;
  // CurrentSelected is not changed below; copy it so that nothing called from here can move it.
  const std::vector<Ref<GameObject>> selected = CurrentSelected;
  for (const Ref<GameObject>& ref : selected) {
    GameObject* sphere = ref.Get();
    if (!sphere || !FirstVisit(cleared, sphere->index())) continue;
    const auto* s = sphere->GetComponent<SphereScript>();
    const int row = s ? s->row : -1, col = s ? s->col : -1;

    if (scoretextPrefab) {
      GameObject* text = Instantiate(*scoretextPrefab, sphere->position(), camRotation);
      if (auto* t = text->GetComponentInChildren<TextMesh>()) t->text = std::to_string(scoreEachBall);
    }

    if (data) {
      // An overlay broken earlier in this clearing is gone already, though its object lasts
      // to the end of the frame: it is not counted twice.
      for (const Ref<GameObject>& iceRef : data->iceBalls) {
        log().Info("inside iceballs loop");
        GameObject* ice = iceRef.Get();
        if (!ice || ice->destroyPending()) continue;
        log().Info("inside iceballs loop2");
        const auto* m = ice->GetComponent<Iceball>();
        if (m && s && m->row == row && m->col == col) {
          log().Info("ice ball destroyed");
          Destroy(ice);
          UpdateWinConditions("", "Glass");
        }
      }
      if (!cascade)
        for (const Ref<GameObject>& trapRef : data->trapCells) {
          GameObject* trap = trapRef.Get();
          if (!trap || trap->destroyPending()) continue;
          const auto* m = trap->GetComponent<Iceball>();
          if (m && s && m->row == row && m->col == col) {
            Destroy(trap);
            UpdateWinConditions("", "Trap");
          }
        }
    }

    const bool trapped = re && re->CheckTrap(sphere);
    if (cascade && trapped) continue;  // a cascade leaves spheres on trap cells standing
    UpdateWinConditions(sphere->tag, "");
    Destroy(sphere);
  }

  if (data) data->RefreshData();
  if (re) re->RemoveDuplicates();
  CheckWin();
}

// ---- drops ----

Task SwipeMatch::MoveSpheresDown(int destroyedIndex, int steps, std::vector<Ref<GameObject>> spheres) {
  struct Faller {
    Ref<GameObject> sphere;
    glm::vec3 start;
  };
  // Counted while it runs, also when it ends early with its owner.
  struct Counted {
    Ref<SwipeMatch> board;
    explicit Counted(SwipeMatch* sm) : board(sm) { ++sm->dropsRunning; }
    ~Counted() {
      if (SwipeMatch* sm = board.Get()) --sm->dropsRunning;
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
  } counted(this);
  std::vector<Faller> fallers;
  for (size_t i = static_cast<size_t>(std::max(destroyedIndex, 0)); i < spheres.size(); ++i)
    if (GameObject* o = spheres[i].Get()) fallers.push_back({spheres[i], o->position()});

  const float drop = DropHeight(steps);
  float elapsed = 0.0f;
  timeSpan = 1.0f;
  while (elapsed < timeSpan) {
    const float t = std::clamp(elapsed, 0.0f, 1.0f);
    for (const Faller& f : fallers)
      if (GameObject* o = f.sphere.Get()) o->SetPosition(f.start - glm::vec3(0.0f, drop * t, 0.0f));
    elapsed += deltaTime() * 10.0f;
    co_await NextFrame();
  }
  for (const Faller& f : fallers)
    if (GameObject* o = f.sphere.Get()) o->SetPosition(f.start - glm::vec3(0.0f, drop, 0.0f));
}

void SwipeMatch::AlignGrid() {
  for (int i = 0; i < towerCount() && i < static_cast<int>(NewCols.size()); ++i)
    StartCoroutine(MoveSpheresDown(0, totalRows, NewCols[static_cast<size_t>(i)].SelectedCols));
}

Task SwipeMatch::RefreshGrid() {
  co_await Seconds(1.0);
  NewCols.clear();
  for (int c = 0; c < towerCount(); ++c) NewCols.push_back(Columns{MakeColumn(c, true), {}, {}});
  AlignGrid();
  inProcess = false;
}

// ---- effects ----

void SwipeMatch::CreateVfx(Effect effectName) {
  const PrefabRef* effect = effectName == Effect::StarHit ? &StarHitPrefab : &ElectroHitPrefab;
  if (!*effect) return;
  const std::vector<Ref<GameObject>> selected = CurrentSelected;
  for (const Ref<GameObject>& r : selected)
    if (GameObject* sphere = r.Get()) {
      const glm::vec3 at = sphere->position();
      Instantiate(**effect)->SetPosition(at);
    }
}

}  // namespace spindle
