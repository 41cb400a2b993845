#pragma once

namespace spindle {

/// Static game data back to the state of a fresh launch (the current level, the single
/// LevelManager instance, the in-memory high-score table). Called before a scene is built
/// in a new world.
void ResetGameStatics();

}  // namespace spindle
