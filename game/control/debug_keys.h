#pragma once
// The debug keys, in the driver and in a debug build's window only: Up checks the towers' order,
// Space sweeps duplicates, T redraws the goals' counts, H shows an advertisement. A player's
// window or page has none of them.
#include "platform/engine.h"

namespace spindle {

class BoardController;
class Interstitial;

class DebugKeys final : public Component {
 public:
  Ref<BoardController> controller;
  Ref<Interstitial> ad;
  void Update() override;
};

/// Log-only checks of the scene's board by the spheres' material colours, for the driver: three
/// alike in a row around any ring ("Checking row N" and what it finds).
void CheckRows(const BoardController& controller);

/// Checks a ring of spheres for three neighbours of one colour (by material) when first activated.
class SphereChecker : public Component {
 public:
  std::vector<Ref<GameObject>> spheres;
  void Start() override;
  void CheckConsecutiveColors();
};

/// Two colours are the same when their squared channel distance is below 0.00001².
bool SameColor(const glm::vec4& a, const glm::vec4& b);

}  // namespace spindle
