#include "scene/scene_values.h"

#include <cmath>

namespace spindle::scene {

float TowerAngleDegrees(int col) { return -360.0f * static_cast<float>(col) / kTowers; }

glm::vec3 TowerPosition(int col) {
  const float a = glm::radians(TowerAngleDegrees(col));
  return {kRingRadius * std::sin(a) - rules::kSlotX, 0.0f, kRingRadius * std::cos(a)};
}

std::vector<float> TowerYaws() {
  std::vector<float> yaws;
  for (int c = 0; c < kTowers; ++c) {
    float y = std::fmod(TowerAngleDegrees(c), 360.0f);
    if (y < 0) y += 360.0f;
    yaws.push_back(y);
  }
  return yaws;
}

}  // namespace spindle::scene
