#pragma once
// Materials, pictures, sound clips and templates of the game scene.
#include <array>
#include <memory>
#include <vector>

#include "game/rules/kinds.h"
#include "game/view/board_view.h"
#include "platform/components.h"

namespace spindle::scene {

struct SceneAssets {
  std::vector<MaterialRef> materials;  ///< Red, Blue, Green, Yellow, Purple, Cyan
  std::vector<MaterialRef>
      enhancedMaterials;  ///< Blue h/v, Green h/v, Cyan h/v, Purple h/v, Red h/v, Yellow h/v
  std::vector<MaterialRef> innerMaterials;  ///< the inner objects' colours, by colour index
  MaterialRef glass, cage, core, bomb, white, decoration;
  std::vector<SpriteRef> ballTypeSprites;  ///< six colours, Glass, Trap
  SpriteRef lockedSprite, unlockedSprite, completedSprite, panel, badge, button, fade, winTitle, loseTitle;
  SpriteRef hand, dot;                ///< the first-level guide's pointing hand and the trail it leaves
  SpriteRef starEarned, starMissing;  ///< a star won, a star still to win
  std::vector<std::shared_ptr<AudioClip>> clips;  ///< 0 refill, 1 clear, 2 swap back
  std::shared_ptr<AudioClip> music;               ///< the music loop
  /// Each blast's sparks and sound (by Blast): clips 4 to 7, after the music's number.
  std::array<PrefabRef, kBlasts> blasts;
  std::array<std::shared_ptr<AudioClip>, kBlasts> blastClips;

  /// A sphere's template by what it is made from, an overlay's by its kind (the rows of the tables).
  std::array<PrefabRef, rules::kMade.size()> spheres;
  std::array<PrefabRef, rules::kOverlayKinds> overlays;
  PrefabRef scoreText, starHit, electroHit;
  PrefabRef winCondEntry, statsLine, levelButton;
  std::vector<PrefabRef> innerObjects;  ///< by colour index, each a distinct shape
};

/// Builds every asset; cheap enough to run at each scene build.
std::shared_ptr<const SceneAssets> MakeSceneAssets();

/// A UI object under `parent` with anchors and offsets (reference pixels).
GameObject* MakeUi(World& world, GameObject* parent, const std::string& name, glm::vec2 anchorMin,
                   glm::vec2 anchorMax, glm::vec2 offsetMin = {0, 0}, glm::vec2 offsetMax = {0, 0});
/// A row "Stars" of three pictures "Star1" to "Star3" side by side.
GameObject* MakeStarRow(World& world, GameObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax);
/// The same, built on an existing object (templates build on their root).
void SetRect(GameObject& o, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 offsetMin = {0, 0},
             glm::vec2 offsetMax = {0, 0});

}  // namespace spindle::scene
