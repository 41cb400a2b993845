#pragma once
// The HUD, the screens and the camera's framing follow the window's shape: a tall window
// shows the HUD above and below the board, a wide one beside it.
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle::scene {

/// Wide: wider than this many times its height.
inline constexpr float kWideAspect = 1.2f;
/// The camera's vertical field of view, degrees. A wide window has no HUD above or below the
/// board, so the board is framed to fill its height (the shorter side).
inline constexpr float kTallFieldOfView = 55.0f;
inline constexpr float kWideFieldOfView = 47.0f;

bool IsWide(glm::vec2 screen);

/// Applies a layout for each window shape whenever the shape changes.
class WindowLayout final : public Component {
 public:
  struct Placement {
    Ref<GameObject> object;
    glm::vec2 tallMin, tallMax;            ///< anchors in a tall window
    glm::vec2 wideMin, wideMax;            ///< anchors in a wide one
    int tallColumns = 0, wideColumns = 0;  ///< its grid's columns, if it lays out a grid
  };
  std::vector<Placement> placements;
  /// Contents of a full-screen screen: the whole window when tall, a centred column of a tall
  /// window's shape when wide, so that a screen is never stretched sideways.
  std::vector<Ref<GameObject>> columns;
  Ref<Camera> camera;

  void Start() override { Apply(); }
  void Update() override { Apply(); }

 private:
  void Apply();
  glm::vec2 laidOutFor_{0.0f};
};

}  // namespace spindle::scene
