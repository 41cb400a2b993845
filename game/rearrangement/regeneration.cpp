// Refilling the rows a settle pass left empty with new spheres of the level's colours, then
// handing over to the next match check.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/board/swipe_match.h"
#include "game/rearrangement/rearrangement.h"

namespace spindle {

namespace {

// A float with two decimals as "%.2f" writes it, without the C library's floating-point
// formatting. Below 2^24 a float times 100 is exact in a double and fits a 64-bit integer, so
// rounding that product to the nearest whole number (ties to even) rounds the float itself as
// the library does; from 2^24 on a float is a whole number, m times 2^e, whose digits come from
// doubling m e times in base 10^9.
std::string TwoDecimals(float f) {
  if (std::isnan(f)) return std::signbit(f) ? "-nan" : "nan";
  const std::string sign = std::signbit(f) ? "-" : "";
  if (std::isinf(f)) return sign + "inf";
  const float magnitude = std::fabs(f);
  if (magnitude < 16777216.0f) {
    const auto hundredths = static_cast<uint64_t>(std::nearbyint(static_cast<double>(magnitude) * 100.0));
    const auto cents = static_cast<int>(hundredths % 100);
    return sign + std::to_string(hundredths / 100) + "." + static_cast<char>('0' + cents / 10) +
           static_cast<char>('0' + cents % 10);
  }
  int exponent = 0;
  const float fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent
  std::vector<uint32_t> limbs{static_cast<uint32_t>(std::ldexp(fraction, 24))};  // lowest first
  for (exponent -= 24; exponent > 0; --exponent) {
    uint32_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint32_t doubled = limb * 2 + carry;
      carry = doubled >= 1000000000u ? 1 : 0;
      limb = doubled - carry * 1000000000u;
    }
    if (carry) limbs.push_back(carry);
  }
  std::string text = std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    text += std::string(9 - part.size(), '0') + part;
  }
  return sign + text + ".00";
}

}  // namespace

std::string VectorText(glm::vec3 v) {
  std::string text = "(";
  for (float c : {v.x, v.y, v.z}) {
    if (text.size() > 1) text += ", ";
    text += TwoDecimals(c);
  }
  return text + ")";
}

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
