#include "game/view/motion.h"

namespace spindle {

bool StillMotion(const World& world) {
  const ISettingsStore* store = world.services.settings;
  return store && store->GetInt(kReducedMotionKey, 0) != 0;
}

}  // namespace spindle
