#include "scene/window_layout.h"

#include <algorithm>
#include <cmath>

namespace spindle::scene {

bool IsWide(glm::vec2 screen) { return screen.x > kWideAspect * screen.y; }

bool AsksForUpright(glm::vec2 screen, float pixelsPerPoint) {
  return IsWide(screen) && screen.y < kUprightHintPoints * std::max(1e-3f, pixelsPerPoint);
}

void FrameToHeight(Camera& camera, glm::vec3 axisPoint, const BoardExtent& board, float margin) {
  // The nearest tower reaches highest and lowest on screen: the tangents from the eye to its
  // top and bottom spheres, in the view's vertical plane.
  const glm::vec3 eye = camera.gameObject()->position();
  glm::vec3 toEye = eye - axisPoint;
  toEye.y = 0.0f;
  const float d = glm::length(toEye);
  const glm::vec3 towardEye = d > 1e-6f ? toEye / d : glm::vec3(0, 0, 1);
  const glm::vec3 front = axisPoint + towardEye * board.ringRadius;
  const glm::mat4 view = camera.View();
  auto slope = [&](float centreHeight, float side) {
    const glm::vec3 v = glm::vec3(view * glm::vec4(front.x, centreHeight, front.z, 1.0f));
    const float depth = std::max(1e-6f, -v.z);
    const float reach = std::asin(std::min(1.0f, board.sphereRadius / glm::length(glm::vec2(v.y, depth))));
    return std::tan(std::atan2(v.y, depth) + side * reach);
  };
  const float top = slope(board.top, 1.0f), bottom = slope(board.bottom, -1.0f);
  if (!(top > bottom)) return;  // nothing sensible to frame
  // On screen (normalised, -1..1) a slope s lands at s / tan(fov / 2) + shift.
  const float fill = 1.0f - 2.0f * margin;
  const float focal = 2.0f * fill / (top - bottom);
  camera.fieldOfView = glm::degrees(2.0f * std::atan(1.0f / focal));
  camera.lensShift = {0.0f, fill - focal * top};
}

void WindowLayout::Apply() {
  const glm::vec2 screen = world().screenSize;
  if (screen == laidOutFor_ && world().pixelsPerPoint == laidOutPoint_) return;
  laidOutFor_ = screen;
  laidOutPoint_ = world().pixelsPerPoint;
  const bool wide = IsWide(screen);
  if (GameObject* hint = uprightHint.Get()) hint->SetActive(AsksForUpright(screen, laidOutPoint_));
  world().uiReference = wide ? kWideUiReference : kTallUiReference;
  for (const Placement& p : placements) {
    GameObject* o = p.object.Get();
    if (!o) continue;
    if (auto* rt = o->GetComponent<RectTransform>()) {
      rt->anchorMin = wide ? p.wideMin : p.tallMin;
      rt->anchorMax = wide ? p.wideMax : p.tallMax;
    }
    const int cols = wide ? p.wideColumns : p.tallColumns;
    if (auto* grid = o->GetComponent<GridLayout>(); grid && cols > 0) grid->columns = cols;
  }
  for (const Column& c : columns)
    if (GameObject* o = c.object.Get())
      if (auto* rt = o->GetComponent<RectTransform>()) {
        const float share =
            wide && screen.x > 0 ? std::min(1.0f, c.wideWidth * UiScale(world()) / screen.x) : 1.0f;
        rt->anchorMin = {0.5f - share * 0.5f, 0.0f};
        rt->anchorMax = {0.5f + share * 0.5f, 1.0f};
      }
  if (Camera* cam = camera.Get()) {
    if (wide) {
      const GameObject* target = cameraTarget.Get();
      FrameToHeight(*cam, target ? target->position() : glm::vec3(0.0f), board, kWideBoardMargin);
    } else {
      cam->fieldOfView = kTallFieldOfView;
      cam->lensShift = glm::vec2(0.0f);
    }
  }
}

}  // namespace spindle::scene
