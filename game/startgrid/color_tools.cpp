// Colouring towers without three stacked spheres of one colour, and a ring check of a
// list of spheres. These compare material colours, not colour tags.
#include "game/startgrid/color_tools.h"

#include <string>

#include "game/board/board_layout.h"
#include "game/board/swipe_match.h"

namespace spindle {

namespace {

glm::vec4 ColorOf(const GameObject* sphere) {
  if (!sphere) return glm::vec4(0.0f);
  const auto* r = sphere->GetComponent<MeshRenderer>();
  return r ? r->color() : glm::vec4(0.0f);
}

}  // namespace

bool SameColor(const glm::vec4& a, const glm::vec4& b) {
  const glm::vec4 d = a - b;
  const float sq = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
  const float eps = 0.00001f;
  return sq < eps * eps;
}

void SphereColorAssigner::AssignSphereColors() {
  const SwipeMatch* board = GetComponent<SwipeMatch>();
  if (!board) {
    log().Error("AssignSphereColors: no board on this object; nothing is recoloured.");
    return;
  }
  materials = board->Materials;
  sphereParents = board->SphereParents;
  totalRows = board->totalRows;
  if (materials.empty()) {
    log().Error("AssignSphereColors: there are no materials; nothing is recoloured.");
    return;
  }
  GameObject* first = sphereParents.empty() ? nullptr : sphereParents[0].Get();
  if (!first) {
    log().Error("AssignSphereColors: there is no tower 0; nothing is recoloured.");
    return;
  }
  const int length = first->childCount();

  // Every colour is drawn first and given only when the whole board could be coloured:
  // a palette that leaves some position no colour (a single colour, say) would otherwise
  // draw for ever, so it is refused and the board keeps its colours.
  struct Pick {
    Ref<GameObject> sphere;
    int index;
  };
  std::vector<Pick> picks;
  const int count = static_cast<int>(materials.size());
  for (size_t t = 0; t < sphereParents.size(); ++t) {
    GameObject* tower = sphereParents[t].Get();
    if (!tower) continue;
    std::vector<glm::vec4> store(static_cast<size_t>(length), glm::vec4(0.0f));
    const int spheres = tower->childCount();
    if (spheres > length)
      log().Error("AssignSphereColors: tower " + std::to_string(t) + " holds " + std::to_string(spheres) +
                  " spheres, tower 0 only " + std::to_string(length) +
                  "; the spheres above keep their colours.");
    for (int p = 0; p < spheres && p < length; ++p) {
      bool possible = false;
      for (int k = 0; k < count && !possible; ++k) possible = IsValidColorAssignment(store, k, p);
      if (!possible) {
        log().Error("AssignSphereColors: no material may go to position " + std::to_string(p) + " of tower " +
                    std::to_string(t) +
                    " (at least two different colours are needed); nothing is recoloured.");
        return;
      }
      int k = world().random.Range(count);
      while (!IsValidColorAssignment(store, k, p)) k = world().random.Range(count);
      store[static_cast<size_t>(p)] = materials[static_cast<size_t>(k)]->color;
      picks.push_back({tower->GetChild(p)->ref(), k});
    }
  }
  for (const Pick& pick : picks) {
    GameObject* sphere = pick.sphere.Get();
    if (!sphere) continue;
    if (auto* r = sphere->GetComponent<MeshRenderer>())
      r->material = materials[static_cast<size_t>(pick.index)];
    if (pick.index >= 0 && pick.index < kColorCount)
      sphere->tag = kColorTags[static_cast<size_t>(pick.index)];
  }
}

bool SphereColorAssigner::IsValidColorAssignment(const std::vector<glm::vec4>& assignedColors, int colorIndex,
                                                 int currentIndex) const {
  if (colorIndex < 0 || colorIndex >= static_cast<int>(materials.size())) return false;
  const MaterialRef& m = materials[static_cast<size_t>(colorIndex)];
  if (!m) return false;  // a missing material cannot be given to a sphere
  const glm::vec4 c = m->color;
  const int length = static_cast<int>(assignedColors.size());
  auto at = [&](int i) { return assignedColors[static_cast<size_t>(i)]; };
  if (currentIndex < 0 || currentIndex >= length) return false;
  if (currentIndex >= 2 && SameColor(at(currentIndex - 1), c) && SameColor(at(currentIndex - 2), c))
    return false;
  if (currentIndex >= length - 3 && currentIndex >= 1 && SameColor(at(currentIndex - 1), c)) return false;
  if (currentIndex >= length - 1) return true;
  // The position above is filled later and still holds the empty colour.
  return !SameColor(at(currentIndex + 1), c);
}

void SphereChecker::Start() { CheckConsecutiveColors(); }

void SphereChecker::CheckConsecutiveColors() {
  // Entries for spheres that have since gone are left out of the ring.
  std::vector<glm::vec4> ring;
  for (const Ref<GameObject>& s : spheres)
    if (GameObject* o = s.Get()) ring.push_back(ColorOf(o));
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    int same = 0;
    for (size_t k = 1; k <= 2 && k < n; ++k) {
      if (!SameColor(ring[(i + k) % n], ring[i])) break;
      ++same;
    }
    if (same == 2) {
      log().Info("Three or more spheres of the same color are placed consecutively.");
      return;
    }
  }
  log().Info("No three or more spheres of the same color are placed consecutively.");
}

}  // namespace spindle
