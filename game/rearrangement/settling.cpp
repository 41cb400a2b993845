// Settling the towers after a clearing: every sphere drops onto the one below it, a sphere
// on a trap cell stays and carries those above; plus the trap test and the duplicate sweep.
#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/board/board_layout.h"
#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"
#include "game/rearrangement/rearrangement.h"

namespace spindle {

namespace {

/// A log line of texts and numbers, built in one piece: a settle pass writes several for
/// every sphere it touches.
class LineText {
 public:
  LineText() { text_.reserve(64); }
  LineText& operator<<(std::string_view part) {
    text_ += part;
    return *this;
  }
  LineText& operator<<(long long number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text_.append(digits, end);
    return *this;
  }
  LineText& operator<<(int number) { return *this << static_cast<long long>(number); }
  LineText& operator<<(size_t number) { return *this << static_cast<long long>(number); }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace

void Rearrangement::Start() { swipeMatch = GetComponent<SwipeMatch>(); }

void Rearrangement::Update() {
  if (input().GetKeyDown(Key::Space)) RemoveDuplicates();
}

void Rearrangement::ResetButton() { world().LoadScene(0); }

void Rearrangement::CheckEachColumnForRearrangment() {
  log().Info("Inside Checking");
  StartCoroutine(Mover());
}

glm::vec3 Rearrangement::CalculateEndPosition(int row) const { return SlotPosition(row); }

bool Rearrangement::CheckTrap(GameObject* sphere) const {
  const SwipeMatch* sm = swipeMatch.Get();
  const LoadJsonData* data = sm ? sm->levelData.Get() : nullptr;
  const auto* s = sphere ? sphere->GetComponent<SphereScript>() : nullptr;
  if (!data || !s) return false;
  for (const Ref<GameObject>& r : data->trapCells) {
    const GameObject* trap = r.Get();
    const auto* m = trap ? trap->GetComponent<Iceball>() : nullptr;
    if (m && m->row == s->row && m->col == s->col) return true;
  }
  return false;
}

void Rearrangement::RemoveDuplicates() {
  const SwipeMatch* sm = swipeMatch.Get();
  if (!sm) return;
  // Cells claimed so far, across all towers: a grid for the board's own cells and a short
  // list for any cell outside it.
  const int towers = sm->towerCount(), rows = std::max(sm->totalRows, 0);
  std::vector<char> claimed(static_cast<size_t>(towers) * static_cast<size_t>(rows), 0);
  std::vector<std::pair<int, int>> claimedOutside;
  auto claim = [&](int row, int col) {  // false when the cell was claimed already
    if (row >= 0 && row < rows && col >= 0 && col < towers) {
      char& c = claimed[static_cast<size_t>(col) * static_cast<size_t>(rows) + static_cast<size_t>(row)];
      return !std::exchange(c, char{1});
    }
    const std::pair<int, int> cell{row, col};
    if (std::find(claimedOutside.begin(), claimedOutside.end(), cell) != claimedOutside.end()) return false;
    claimedOutside.push_back(cell);
    return true;
  };
  std::vector<GameObject*> removal;
  for (int c = 0; c < towers; ++c) {
    removal.clear();
    if (GameObject* tower = sm->Tower(c))
      for (int i = 0; i < tower->childCount(); ++i) {
        GameObject* child = tower->GetChild(i);
        if (const auto* s = child->GetComponent<SphereScript>())
          if (!claim(s->row, s->col)) removal.push_back(child);
      }
    for (GameObject* o : removal) Destroy(o);
    log().Info((LineText() << "Removed " << removal.size() << " duplicate spheres.").Take());
  }
}

Task Rearrangement::Mover() {
  SwipeMatch* sm = swipeMatch.Get();
  if (!sm) co_return;
  const float duration = RearrangementTime;
  std::vector<Slide> slides;
  for (int c = 0; c < sm->towerCount(); ++c) {
    GameObject* tower = sm->Tower(c);
    if (!tower) continue;
    for (int i = 0; i < tower->childCount(); ++i) {
      GameObject* child = tower->GetChild(i);
      auto* s = child->GetComponent<SphereScript>();
      if (!s || CheckTrap(child) || s->row <= 0) continue;
      // Land on the new cell of the nearest sphere below (towers hold only spheres; any
      // other child is passed over).
      int target = 0;
      for (int below = i - 1; below >= 0; --below)
        if (const auto* b = tower->GetChild(below)->GetComponent<SphereScript>()) {
          target = b->row + 1;
          break;
        }
      if (target >= sm->totalRows) continue;
      log().Info(
          (LineText() << "Trying to move object at row " << s->row << " in col " << c << " to row " << target)
              .Take());
      s->row = target;
      Slide slide{child->ref(), child->localPosition, CalculateEndPosition(target), target, c};
      // A slide of no time files its sphere in its first step, before the pass goes on.
      if (duration > 0.0f)
        slides.push_back(slide);
      else
        FileSphere(slide);
    }
  }
  if (!slides.empty()) StartCoroutine(MoveObject(std::move(slides), duration));
  co_await Seconds(0.1);
  StartCoroutine(CheckAndFillTraps());
}

Task Rearrangement::MoveObject(std::vector<Slide> slides, float duration) {
  // Most slides of a pass start and end on the same slot: those only wait out the slide and
  // are filed at its end, without setting the same position every frame.
  for (Slide& slide : slides) {
    const glm::vec3 way = slide.end - slide.start;
    slide.inPlace = glm::dot(way, way) < 1e-12f;
  }
  float elapsed = 0.0f;
  while (elapsed < duration) {
    const float f = std::clamp(elapsed / duration, 0.0f, 1.0f);
    for (Slide& slide : slides) {
      GameObject* o = slide.obj.Get();
      if (!o) {
        slide.obj = nullptr;  // destroyed while sliding: left alone from now on
        continue;
      }
      if (!slide.inPlace) o->localPosition = slide.start + (slide.end - slide.start) * f;
    }
    elapsed += deltaTime();
    co_await NextFrame();
  }
  for (const Slide& slide : slides) FileSphere(slide);
}

void Rearrangement::FileSphere(const Slide& slide) {
  GameObject* o = slide.obj.Get();
  if (!o) return;
  o->localPosition = slide.end;
  auto* s = o->GetComponent<SphereScript>();
  if (!s) return;
  const SwipeMatch* sm = swipeMatch.Get();
  if (GameObject* tower = sm ? sm->Tower(slide.newCol) : nullptr) {
    o->SetParent(tower, true);
    o->localPosition = CalculateEndPosition(slide.newRow);
    o->SetSiblingIndex(slide.newRow);
  }
  s->col = slide.newCol;
  s->row = slide.newRow;
  ReorderSpheresInTower(slide.newCol);
}

void Rearrangement::ReorderSpheresInTower(int towerCol) {
  const SwipeMatch* sm = swipeMatch.Get();
  GameObject* tower = sm ? sm->Tower(towerCol) : nullptr;
  if (!tower) return;
  auto rowOf = [](const GameObject* child) {
    const auto* s = child->GetComponent<SphereScript>();
    return s ? s->row : INT_MAX;  // anything but a sphere goes last
  };
  // Nearly every call finds the tower in order already: look before building anything.
  bool sorted = true;
  for (int i = 0, previous = INT_MIN; i < tower->childCount() && sorted; ++i) {
    const int row = rowOf(tower->GetChild(i));
    sorted = previous <= row;
    previous = row;
  }
  if (!sorted) {
    std::vector<std::pair<int, GameObject*>> children;
    children.reserve(static_cast<size_t>(tower->childCount()));
    for (int i = 0; i < tower->childCount(); ++i)
      children.emplace_back(rowOf(tower->GetChild(i)), tower->GetChild(i));
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < children.size(); ++k) children[k].second->SetSiblingIndex(static_cast<int>(k));
  }
  log().Info((LineText() << "Reordered tower " << towerCol << " spheres based on row numbers.").Take());
}

}  // namespace spindle
