// Refilling the rows a settle pass left empty with new spheres of the level's colours, then
// handing over to the next match check.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/board/swipe_match.h"
#include "game/rearrangement/rearrangement.h"

namespace spindle {

namespace {

std::string VectorText(glm::vec3 v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return text;
}

}  // namespace

Task Rearrangement::CheckAndFillTraps() {
  log().Info("Regenerate the missing spheres");
  RemoveDuplicates();
  co_await Seconds(0.25);
  RemoveDuplicates();
  StartCoroutine(regenerate());
}

Task Rearrangement::regenerate() {
  SwipeMatch* sm = swipeMatch.Get();
  if (!sm) co_return;
  const int rows = std::max(sm->totalRows, 0);
  // A refill made while the three-line effect runs is read by the effect's closing check,
  // which comes after it even when the effect has ended by the time this refill would check.
  const bool madeDuringEffect = sm->in3line;
  std::vector<char> marked;
  for (int c = 0; c < sm->towerCount(); ++c) {
    GameObject* tower = sm->Tower(c);
    missingRows.clear();
    if (!tower) continue;
    marked.assign(static_cast<size_t>(rows), 0);
    // Rows come from the row fields, which a settle pass writes as its slides begin.
    for (int i = 0; i < tower->childCount(); ++i)
      if (const auto* s = tower->GetChild(i)->GetComponent<SphereScript>())
        if (s->row >= 0 && s->row < rows) marked[static_cast<size_t>(s->row)] = 1;
    for (int r = 0; r < rows; ++r)
      if (!marked[static_cast<size_t>(r)]) missingRows.push_back(r);

    for (const int r : missingRows) {
      const glm::vec3 slot = CalculateEndPosition(r);
      bool standing = false;
      for (int i = 0; i < tower->childCount() && !standing; ++i) {
        const glm::vec3 d = tower->GetChild(i)->localPosition - slot;
        standing = glm::dot(d, d) < 0.00001f * 0.00001f;
      }
      GameObject* sphere = standing ? nullptr : sm->MakeSphere(spherePrefab, c, r, slot);
      if (!sphere) continue;
      sphere->SetSiblingIndex(r);
      sm->ColorSphere(sphere, sm->RandomLevelColor());
      CreateChild(sphere);
      log().Info("Generated new sphere at col " + std::to_string(c) + ", row " + std::to_string(r) +
                 " with position " + VectorText(slot));
    }
  }
  sm->PlaySfx(0);
  co_await Seconds(0.5);

  sm = swipeMatch.Get();
  if (!sm || sm->in3line || madeDuringEffect) co_return;  // the three-line effect runs its own check
  fromrearrange = true;
  sm->CheckAllMatches();
}

void Rearrangement::CreateChild(GameObject* sphere) {
  SwipeMatch* sm = swipeMatch.Get();
  if (!sphere || !sm) return;
  sm->PlaceInner(sphere);
  const auto* s = sphere->GetComponent<SphereScript>();
  log().Info("col rot: " + std::to_string(s ? s->col : -1));
}

}  // namespace spindle
