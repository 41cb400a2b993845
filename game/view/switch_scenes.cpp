#include "game/view/switch_scenes.h"

#include "platform/components.h"

namespace spindle {

void switch_scenes::Start() {
  auto* button = GetComponent<Button>();
  if (!button || sceneName.empty()) return;
  // The world outlives every button in it; the name is copied so the listener stands alone.
  World* w = &world();
  button->AddListener([w, name = sceneName] { w->LoadScene(name); });
}

}  // namespace spindle
