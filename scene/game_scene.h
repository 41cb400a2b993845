#pragma once
#include <string>

#include "platform/engine.h"

namespace spindle::scene {

struct SceneOptions {
  /// Advertising unit identifier; a setting of the build or the command line.
  std::string adUnitId;
  /// Builds the first-level guide (the player's hosts; the driver asks for it).
  bool firstLevelGuide = false;
  /// A board that comes to rest with no move is reshuffled (off for fixtures that want it so).
  bool reshuffle = true;
};

/// Registers the game scene (index 0, "Game") and builds it: a launch of the game.
void LaunchGame(World& world, const SceneOptions& options);

/// Builds the game scene into the world (what a scene load runs).
void BuildGameScene(World& world, const SceneOptions& options);

}  // namespace spindle::scene
