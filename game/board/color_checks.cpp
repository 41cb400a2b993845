// Log-only checks of the board: colour runs along the rings and row numbers that do
// not match a sphere's place in its tower.
#include <string>

#include "game/board/swipe_match.h"
#include "game/startgrid/color_tools.h"

namespace spindle {

namespace {

glm::vec4 ColorOf(const GameObject* sphere) {
  const auto* r = sphere ? sphere->GetComponent<MeshRenderer>() : nullptr;
  return r ? r->color() : glm::vec4(0.0f);
}

}  // namespace

void SwipeMatch::CheckRows() {
  for (int r = 0; r < totalRows; ++r) {
    log().Info("Checking row " + std::to_string(r));
    matchFound = false;
    NewSpheres.clear();
    for (int c = 0; c < towerCount(); ++c)
      if (GameObject* tower = Tower(c); tower && r < tower->childCount())
        NewSpheres.push_back(tower->GetChild(r)->ref());
    const size_t n = NewSpheres.size();
    for (size_t i = 0; i < n; ++i) {
      const glm::vec4 color = ColorOf(NewSpheres[i].Get());
      for (size_t k = 1; k <= 2 && k < n; ++k) {
        if (!SameColor(ColorOf(NewSpheres[(i + k) % n].Get()), color)) break;
        log().Info(std::to_string(k + 1));
        if (k == 2) {
          log().Info("Three or more spheres of the same color are placed consecutively.");
          matchFound = true;
          return;
        }
      }
    }
    log().Info("No three or more spheres of the same color are placed consecutively.");
  }
}

void SwipeMatch::RowChecker() {
  log().Info("Checking mismatches");
  int mismatches = 0;
  for (int t = 0; t < towerCount(); ++t) {
    GameObject* tower = Tower(t);
    if (!tower) continue;
    for (int p = 0; p < tower->childCount(); ++p) {
      const auto* s = tower->GetChild(p)->GetComponent<SphereScript>();
      if (!s || s->row == p) continue;
      ++mismatches;
      log().Info("Mismatch found at col " + std::to_string(t) + " row " + std::to_string(p));
    }
  }
  if (mismatches >= 1) log().Info(std::to_string(mismatches) + " mismatches found!");
}

}  // namespace spindle
