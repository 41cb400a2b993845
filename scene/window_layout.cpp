#include "scene/window_layout.h"

#include <algorithm>

namespace spindle::scene {

bool IsWide(glm::vec2 screen) { return screen.x > kWideAspect * screen.y; }

void WindowLayout::Apply() {
  const glm::vec2 screen = world().screenSize;
  if (screen == laidOutFor_) return;
  laidOutFor_ = screen;
  const bool wide = IsWide(screen);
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
  // A column as wide as a 1080 × 1920 screen of this height.
  const float share = wide && screen.x > 0 ? std::min(1.0f, screen.y * (1080.0f / 1920.0f) / screen.x) : 1.0f;
  for (const Ref<GameObject>& c : columns)
    if (GameObject* o = c.Get())
      if (auto* rt = o->GetComponent<RectTransform>()) {
        rt->anchorMin = {0.5f - share * 0.5f, 0.0f};
        rt->anchorMax = {0.5f + share * 0.5f, 1.0f};
      }
  if (Camera* cam = camera.Get()) cam->fieldOfView = wide ? kWideFieldOfView : kTallFieldOfView;
}

}  // namespace spindle::scene
