#pragma once
// Reading the level file: every fault of the text is found and named, and each one has a
// sound value the game plays with instead. Pure code: the text comes in, records and
// problems go out, so `./spindle levels check` and the game's loading say the same things.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/rules/level.h"

namespace spindle {

/// The board a level is laid on; a shape of zeros is not known (cells are then only parsed).
struct BoardShape {
  int rows = 0;    ///< spheres in a tower
  int towers = 0;  ///< towers in the ring
  bool known() const { return rows > 0 && towers > 0; }
};

/// What the game plays with where the file gives no sound value.
inline constexpr int kDefaultMaxMoves = 25;

/// One fault in a level file.
struct LevelProblem {
  int level = -1;                    ///< index of the level in the file; -1 for the file as a whole
  std::optional<int> levelNumber;    ///< the level's `LevelNumber`, when it reads as one
  std::string field;                 ///< where in the level, e.g. "Balls[2].Coordinates"; may be empty
  std::optional<std::string> value;  ///< the value as written, shortened; none when the field is missing
  std::string why;                   ///< what is wrong and what the game does instead
  /// The level plays, but not as its designer may think: no fault of the file.
  bool warning = false;

  /// "level index 2 (LevelNumber 3): MaxMoves 0 is not positive; ..." or, for the whole
  /// file, "could not be read: ..."; a warning begins "warning: ".
  std::string Text() const;
};

/// The levels read from a file's text and every problem found on the way.
struct LevelFileReading {
  std::optional<std::vector<Level>> levels;  ///< none when the text is no list of levels at all
  std::vector<LevelProblem> problems;
  /// No fault: warnings alone leave a file sound.
  bool sound() const;
};

/// How far a level's start board is tried out by the rules (on a board of known shape).
enum class StartDeals {
  /// Dealt until one start board has no line and a move, at most kStartDeals times: the faults
  /// only (the game's load).
  UntilOnePlays,
  /// Also dealt on to kWarningDeals times, to warn of presets the start grid's fixer recolours.
  All,
  /// Not dealt: the text was checked with its start boards dealt, and found without a fault,
  /// when it was built into the host (the page's own level file), so dealing them again at
  /// every start would find nothing either.
  None,
};
/// Start boards, each from a seed of its own, that decide a level's faults.
inline constexpr int kStartDeals = 8;
/// Start boards dealt for a level's warnings: a preset that one deal in seven puts in a line is
/// seen in all but one level in a hundred.
inline constexpr int kWarningDeals = 32;

/// Reads the level file's text (a JSON array of level objects, nothing after it) for a board
/// of `shape`. A level keeps its place in the list whatever its faults, so that level indices
/// (and the progress saved by them) stay those of the file. Each level's start board is dealt
/// with its presets by the rules themselves: a level none of whose deals has a start board
/// without lines, or a swap, cannot be played.
LevelFileReading ReadLevelFile(std::string_view text, BoardShape shape, StartDeals deals = StartDeals::All);

}  // namespace spindle
