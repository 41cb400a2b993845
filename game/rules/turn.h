#pragma once
// A turn, as one state with one transition function. The turn's routines (match.cpp) say what
// has happened; only Apply changes the state, so the table in turn.cpp is every way a turn can go.
//
//   Idle ──swap begun──▶ Swapping ──swap ended──▶ AwaitingCheck ──lines──▶ Clearing ◀─┐
//     ▲                     │ (two specials: effect begun) ─────────────────────▶ │     │ refill, lines
//     │                     ▼                            no lines                 ▼     │
//     ├──swap back ended── SwappingBack ◀─────────────────────┘            (settle, refill, check)
//     └──────────────────────────────── turn ended (a check after a clearing finds none) ┘
//   Any clearing may decide the level: Decided, until the next board is built.
#include <cstdint>

namespace spindle::rules {

enum class TurnPhase : uint8_t {
  Idle,           ///< waiting for the player's swap
  Swapping,       ///< a forward swap slides
  AwaitingCheck,  ///< the swap has landed; its line check is a moment away
  SwappingBack,   ///< the swap made no line and slides back
  Clearing,       ///< lines or an effect cleared spheres; the towers settle, refill and are checked again
  Decided         ///< the level is won or lost; nothing moves until the next board
};
const char* NameOf(TurnPhase phase);

/// What happens to a turn. Each is one row of the table in Apply.
enum class TurnEvent : uint8_t {
  Released,         ///< the pointer went up while input was open
  SwapBegun,        ///< a forward swap passed the trap test and counted its move
  SwapEnded,        ///< a forward swap landed on two plain spheres: its check follows
  EffectBegun,      ///< two specials swapped set off their effect (spheres go: the turn has cleared)
  BombBegun,        ///< a colour bomb went off
  ThreeLinesBegun,  ///< the three-line effect began
  ThreeLinesEnded,  ///< the three-line effect is over
  ChecksCounted,    ///< a check found lines: one more in a row
  LinesFound,       ///< a check found lines: they are being cleared
  LinesCleared,     ///< the lines found are off the board
  ChecksRunDry,     ///< a check after a clearing found none: the turn is over
  SwapBackBegun,    ///< the swap's own check found none: it goes back
  SwapBackEnded,    ///< the swap back landed: the turn is over
  SwapLost,         ///< a swap lost a sphere on the way
  RefillChecked,    ///< the check that follows a refill begins
  OwnCheck,         ///< a check that follows no refill begins (the swap's own, the effect's last)
  Decided,          ///< the level is won or lost
  BoardBuilt,       ///< a fresh board for a level is in place
  BoardRebuilt,     ///< the board made after two colour bombs is falling
  Restarted,        ///< the level is replayed or the next one begins
  Abandoned         ///< the level was given up: everything stops
};

struct TurnState {
  TurnPhase phase = TurnPhase::Idle;
  /// A clearing is under way (`inProcess`): a release starts no swipe.
  bool busy = false;
  /// A forward swap's turn is open, from its start until it ends or goes back: a release
  /// starts no second swap while the first is still moving.
  bool swapOpen = false;
  /// This turn has cleared spheres (`rearranged`): a check without lines ends the turn instead
  /// of swapping back. Forgotten at the next release.
  bool cleared = false;
  /// The swap under way, or the last one, went back (`reverseSwap`).
  bool swappingBack = false;
  /// A colour bomb went off in this turn (`colorBombing`).
  bool bombing = false;
  /// The three-line effect runs (`in3line`): no special is made, no refill checks.
  bool threeLines = false;
  /// The check under way follows a refill (`fromrearrange`): cascades leave trapped spheres.
  bool afterRefill = false;
  /// The level is won or lost.
  bool decided = false;
  /// Checks in a row of this turn that found lines; a cascade stops at kMostChecks.
  int checksInARow = 0;
  static constexpr int kMostChecks = 50;

  /// A turn is under way: a forward swap's or a clearing's. Nothing but the turn may change
  /// the board until it is over.
  bool Open() const { return busy || swapOpen; }

  /// The one transition function.
  void Apply(TurnEvent event);
};

}  // namespace spindle::rules
