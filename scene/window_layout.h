#pragma once
// The HUD, the screens and the camera's framing follow the window's shape: a tall window
// shows the HUD above and below the board, a wide one beside it.
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle::scene {

/// Wide: wider than this many times its height.
inline constexpr float kWideAspect = 1.2f;
/// The camera's vertical field of view in a tall window, degrees. A wide window has no HUD
/// above or below the board: its framing is worked out to fill the height (`FrameToHeight`).
inline constexpr float kTallFieldOfView = 55.0f;
/// The UI is laid out for a 1080 × 1920 screen when tall and 1920 × 1080 when wide, so a
/// screen's shorter side sets the UI's size: a phone held sideways draws its texts and
/// buttons as large as held upright.
inline constexpr glm::vec2 kTallUiReference{1080.0f, 1920.0f};
inline constexpr glm::vec2 kWideUiReference{1920.0f, 1080.0f};
/// A wide window's board keeps this share of the height clear above and below it.
inline constexpr float kWideBoardMargin = 0.02f;

/// A wide screen lower than this many points (a phone held sideways) draws the board, framed
/// to the height, too small to aim at: the game asks for the phone upright.
inline constexpr float kUprightHintPoints = 500.0f;

bool IsWide(glm::vec2 screen);
/// The screen is wide and lower than kUprightHintPoints.
bool AsksForUpright(glm::vec2 screen, float pixelsPerPoint);

/// What the wide framing has to show: the spheres between these heights on a ring of this
/// radius around the camera's target, with `margin` of the screen's height kept clear above
/// and below.
struct BoardExtent {
  float bottom = 0.0f, top = 0.0f;  ///< world heights of the lowest and highest sphere's centre
  float ringRadius = 0.0f;          ///< sphere centres' distance from the axis
  float sphereRadius = 0.0f;
};
/// Sets the camera's field of view and vertical lens shift so that the board spans the
/// screen's height but `margin` above and below, for the camera's present distance and
/// height (the orbit keeps both, so the framing holds at every angle).
void FrameToHeight(Camera& camera, glm::vec3 axisPoint, const BoardExtent& board, float margin);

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
  /// Contents of a full-screen screen: the whole window when tall; when wide, a centred column
  /// of the full height and `wideWidth` reference pixels (at most the window's width).
  struct Column {
    Ref<GameObject> object;
    float wideWidth = 1080.0f;
  };
  std::vector<Column> columns;
  Ref<Camera> camera;
  Ref<GameObject> cameraTarget;
  Ref<GameObject> uprightHint;  ///< shown where AsksForUpright; it takes no touch
  BoardExtent board;

  void Start() override { Apply(); }
  void Update() override { Apply(); }

 private:
  void Apply();
  glm::vec2 laidOutFor_{0.0f};
  float laidOutPoint_ = 0.0f;
};

}  // namespace spindle::scene
