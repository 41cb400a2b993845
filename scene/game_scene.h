#pragma once
#include <string>

#include "platform/engine.h"

namespace spindle {
namespace play {
class PlayState;
}

namespace scene {

struct SceneOptions {
  /// Advertising unit identifier; a setting of the build or the command line.
  std::string adUnitId;
  /// Builds the first-level guide and the cards of what a level brings for the first time (the
  /// player's hosts; the driver asks for them).
  bool firstLevelGuide = false;
  /// A board that comes to rest with no move is reshuffled (off for fixtures that want it so).
  bool reshuffle = true;
  /// The debug keys (Up, Space, T, H): the driver's and a debug build's, never a player's.
  bool debugKeys = false;
  /// The game the scene shows: its host owns it, and it outlives every scene built for it.
  play::PlayState* play = nullptr;
};

/// Registers the game scene (index 0, "Game") and builds it: a launch of the game.
void LaunchGame(World& world, const SceneOptions& options);

/// Builds the game scene into the world (what a scene load runs).
void BuildGameScene(World& world, const SceneOptions& options);

}  // namespace scene
}  // namespace spindle
