#pragma once
// What the rules report as they go, for whoever shows the game: each step of the rules
// collects its events, and the view reads them afterwards, in order (as Box2D's step collects
// its contact events for the caller to read).
#include <cstdint>
#include <vector>

#include "game/rules/board.h"
#include "game/rules/kinds.h"

namespace spindle::rules {

enum class EventKind : uint8_t {
  // Spheres. `a` is the sphere.
  SphereMade,        ///< a new sphere in row `value` of tower `value2`, made above the tower when `flag`
                     ///< (else at its row's slot); its record says what it was made from and its tag
  SphereDressed,     ///< it shows its colour's shape now, turned to face out of its tower
  SphereRetagged,    ///< its tag changed (its look follows; a dressed one is dressed again)
  SpecialLook,       ///< a special made by a line: its colour's mark shown, its direction's mark hidden
  SphereRemoved,     ///< taken off the board (swept, emptied, replaced); `flag`: it is hidden at once
  SphereCleared,     ///< cleared by a clearing, and counted
  TowersChanged,     ///< the order of tower `value`'s spheres changed (-1: of several)
  SphereMovedTower,  ///< `a` went over to tower `value` (it keeps where it stands)
  // Motion. `motion` names a drop or a slide pass; `t` is how far along it is, 0 to 1.
  SwapStep,    ///< `a` and `b` slide past each other
  SwapLanded,  ///< `a` and `b` stand at each other's start; they are filed into their towers next
  DropBegun,   ///< `spheres` begin to fall `value` rows
  DropStep,
  DropLanded,
  SlidesBegun,  ///< `motion` slides `spheres` (each to the slot of its row)
  SlidesStep,
  SlidesEnded,
  SphereFiled,  ///< `a` has reached its row's slot (a slide's end)
  // Overlays. `value` is the index in its list, `overlay` the list.
  OverlayMade,       ///< on the sphere `a`
  OverlayBroken,     ///< it goes at the end of the frame
  OverlaysCleared,   ///< every overlay goes (a new level's replace them)
  OverlaysShown,     ///< the new board's overlays are shown
  OverlaysDetached,  ///< they leave their spheres and stand on their own
  // What a clearing shows and sounds.
  Hit,             ///< `hit` plays over `spheres`
  ScoreText,       ///< a floating score text over `a` showing `value`
  Sound,           ///< effect clip `value`
  Points,          ///< `value` points awarded
  Bonus,           ///< `value` bonus seconds
  MoveCounted,     ///< a forward swap counted a move
  GoalsCounted,    ///< the goals' counts changed
  Cleared,         ///< spheres were cleared (a line check's or an effect's): the device may buzz.
                   ///< `value`: a line check's number among this turn's checks that found lines
                   ///< (1 the swap's own, 2 and on the cascade's); 0 for an effect
  SpecialWentOff,  ///< the special `a` goes off (its record says which); a swap of two specials
                   ///< names the other in `b`, with `flag` set and their `SwapEffect` in `value`
  OrbitFree,       ///< the hand-over to the settling: the view may turn again even under a finger
  // The level.
  BoardShown,  ///< the fresh board is freed of lines and drops into place
  Decided,     ///< the level is won (`flag`) or lost
  // The level's course around the board (the play state's).
  LevelChangeBegun,  ///< the fade cover goes up
  LevelsHidden,      ///< the level list goes, a second in
  LevelChangeEnded,  ///< the fade cover comes down
  InputOpened,       ///< the countdown runs and the board takes swipes
  GameOver,          ///< the game-over screen comes up, a second after the result
  LevelAbandoned     ///< the level was given up: whatever shows its course goes
};

// A reader picks the kinds it collects with a bit for each.
static_assert(static_cast<unsigned>(EventKind::LevelAbandoned) < 64, "event kinds fit a 64-bit mask");

struct Event {
  EventKind kind;
  SphereId a = kNoSphere, b = kNoSphere;
  int value = 0;
  int value2 = 0;
  float t = 0.0f;
  bool flag = false;
  uint32_t motion = 0;
  OverlayKind overlay = OverlayKind::Ice;
  Hit hit = Hit::StarHit;
  /// Where `spheres` lie in the list of the events' spheres.
  uint32_t first = 0, count = 0;
};

/// The events of the rules since their reader last took them.
struct Events {
  std::vector<Event> list;
  std::vector<SphereId> spheres;  ///< the spheres the events name by range
  void clear() {
    list.clear();
    spheres.clear();
  }
};

}  // namespace spindle::rules
