#pragma once
// The thin controller between the player and the rules: a press picks the sphere under the
// finger, a release turns the drag into a swipe request for the rules (a tap lifts a sphere, and
// a tap on its neighbour then asks for their swap); each frame it hands the rules their clock
// and their turn, and then hands what they did to the view.
#include <string>
#include <vector>

#include "game/play/play_state.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class BoardView;
class Hud;
class PlayCues;
class Screens;
class TouchFeedback;

class BoardController final : public Component {
 public:
  play::PlayState* play = nullptr;  ///< the world's, outliving the scene
  Ref<BoardView> view;
  Ref<Hud> hud;
  Ref<Screens> screens;
  Ref<TouchFeedback> feedback;
  Ref<PlayCues> cues;
  Ref<GameObject> Cam;          ///< carries the camera orbit, off while a finger drags a sphere
  uint32_t swipeLayerMask = 0;  ///< what a touch can land on: the spheres and the core
  uint32_t coreLayerMask = 0;   ///< the cylinder's core, solid to touches behind it
  float shownShare = 1.0f;      ///< of a sphere's collider, what its shown shape reaches out to
  float swipeThreshold = 50.0f;
  /// A release no further than this from its press on either axis is a tap, not a drag.
  float tapSlop = 20.0f;
  /// The tags a finger may pick up: the six colours and the colour bomb.
  std::vector<std::string> tagsList;

  // ---- the finger ----
  glm::vec2 touchStartPos{0.0f};
  glm::vec2 touchEndPos{0.0f};
  /// What the pointer ray through `touchStartPos` hit when the button went down.
  Ref<GameObject> pressedObject;
  /// The sphere a tap lifted, while the board takes a move (null otherwise): a tap on a
  /// neighbour swaps the two as a swipe from it would; a tap on it again, off the board or on
  /// another sphere (which lifts instead) puts it down.
  GameObject* Lifted() const;

  void Awake() override;
  void Start() override;
  /// The frame's input, then the reshuffle's look at the board and the countdown.
  void Update() override;
  /// The frame's due routines of the rules, then the view follows them.
  void LateUpdate() override;
  /// Shows what the rules did since the last showing (also after a fixture laid a board
  /// between frames).
  void Present();

  /// The board is at rest this frame, as read after the frame's input.
  bool atRest() const { return atRest_; }
  /// The rules' board took a clearing in the last frame shown.
  bool clearedLastFrame() const { return cleared_; }

  // ---- picking ----
  /// What a touch at this screen point picks: the sphere nearest the camera whose shown disc
  /// holds the point, or the core where it stands before it, or null; never a sphere the
  /// player cannot see or aim at.
  GameObject* PickAt(glm::vec2 screen) const;
  /// Enough of the sphere's disc shows to aim at: it is not hidden behind nearer spheres' discs
  /// or the core (a sphere seen edge-on behind its neighbour is not).
  bool IsVisible(const GameObject& sphere) const;
  /// A touch can pick the sphere: its centre is on the screen and IsVisible.
  bool IsTouchable(const GameObject& sphere) const;
  /// Whether a finger may pick this object up (its tag is one of `tagsList`).
  bool Pickable(const GameObject& object) const;
  /// The swipe a drag of `drag` screen pixels makes: its axis along the longer side (None when
  /// that is `threshold` pixels or shorter), and its direction in `direction`.
  static rules::SwipeAxis SwipeOf(glm::vec2 drag, rules::SwipeDirection& direction, float threshold);
  /// A press and release `travel` screen pixels apart are a tap (`tapSlop`).
  bool IsTap(glm::vec2 travel) const;
  /// The camera orbit on or off.
  void SetOrbit(bool on) const;
  /// The scene object of the sphere tower `col` files under `row` (the first there), or null.
  GameObject* SphereInRow(int col, int row) const;
  /// The scene object of the sphere filed under (row, col) in any tower, or null.
  GameObject* SphereAt(int row, int col) const;

 private:
  /// A sphere as the camera shows it: its shown shape's disc on the screen, and its depth.
  struct Disc {
    GameObject* sphere;
    glm::vec2 centre;
    float radius;
    float depth;
  };
  /// Every sphere on `swipeLayerMask` in front of the camera.
  std::vector<Disc> Discs() const;
  /// The core, where it stands before `sphere` under the screen point (any sphere: null), or null.
  GameObject* CoreBefore(glm::vec2 screen, const GameObject* sphere) const;
  /// The share of `discs[i]` that shows past the nearer discs and the core.
  float ShareShown(const std::vector<Disc>& discs, size_t i) const;
  void SyncClock();
  void DetectSwipe();
  /// A tap on `sphere` with the board taking a move.
  void Tapped(GameObject& sphere);
  /// The picked sphere swiped: the move a swipe or a tap on a neighbour makes.
  void SwipeSphere(GameObject& sphere, rules::SwipeAxis axis, rules::SwipeDirection direction);
  Ref<GameObject> lifted_;
  bool atRest_ = false;
  bool cleared_ = false;
};

}  // namespace spindle
