#pragma once
// The rules of the game on the board: the player's swap, the line checks, the clearing and what
// specials and overlays do in it, the settling and refill, the level's goals and result, and the
// deal of a fresh board. Pure: no scene, no engine. Whoever shows the game hands in each frame's
// clock and reads the events; everything is decided here, at the game times the waits set.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "game/rules/agenda.h"
#include "game/rules/board.h"
#include "game/rules/events.h"
#include "game/rules/kinds.h"
#include "game/rules/level.h"
#include "game/rules/turn.h"
#include "platform/log.h"
#include "platform/services.h"

namespace spindle::rules {

class TagGrid;

/// The axis and direction of a swipe, as the player's finger went.
enum class SwipeAxis : uint8_t { None, Horizontal, Vertical };
enum class SwipeDirection : uint8_t { Right, Left, Up, Down };
const char* NameOf(SwipeAxis a);
const char* NameOf(SwipeDirection d);

/// A special to be made when the clearing reaches its cell.
struct NotedSpecial {
  int row = 0, col = 0;
  Leaves name = Leaves::Nothing;
  LineAxis type = LineAxis::Normal;
  TagId color = kNoTag;  ///< the line's tag; none for a colour bomb
};

/// The counters of one game, set back by every level change.
struct Score {
  int points = 0;        ///< `currentPoints`
  int eachBall = 0;      ///< `scoreEachBall`: what the floating texts of the clearing show
  int moves = 0;         ///< `moveCount`: forward swaps made
  int bonusSeconds = 0;  ///< `addedTime`: bonus seconds earned
};

/// What the game around the board hears from the rules as it happens.
class MatchHooks {
 public:
  virtual ~MatchHooks() = default;
  virtual void Won() = 0;
  virtual void Lost() = 0;
  virtual void BonusSeconds(int seconds) = 0;
};

/// The scene's tuning of the rules' times.
struct Timing {
  float swapDuration = 0.25f;
  float reverseSwapDuration = 0.25f;
  float settleTime = 0.25f;  ///< `RearrangementTime`: a slide's length, and the wait before a swap's check
};

class Match : public AgendaRunner {
 public:
  Match(int towers, int rows, Random& random, Timing timing = {});

  // ---- what the game is played on ----
  Board board;
  TurnState turn;
  Score score;
  Agenda agenda;
  Events events;
  /// Emits an event of the game around the board (the play state's) among the rules' own.
  Event& EmitFlow(EventKind kind) { return Emit(kind); }
  /// The kinds of event collected (a bit for each EventKind): all for the view, none while
  /// nobody reads them, a few for a reader that wants only those.
  uint64_t recorded = ~0ull;
  static constexpr uint64_t Kinds(std::initializer_list<EventKind> kinds) {
    uint64_t mask = 0;
    for (EventKind k : kinds) mask |= 1ull << static_cast<unsigned>(k);
    return mask;
  }
  /// The log; none writes nothing (and builds no line).
  Log* log = nullptr;
  MatchHooks* hooks = nullptr;
  Timing timing;
  /// The board is shown as it is set up, lines and all (no recolouring of a fresh board).
  bool showActualLevels = false;

  // ---- the level ----
  std::vector<Level> levels;
  int levelIndex = 0;
  /// The record of the level being played, by `levelIndex`; null when there is no such level.
  Level* CurrentLevel();
  const Level* CurrentLevel() const;
  /// The record set up on the board last (its goals are the ones on show).
  const Level* SetUpLevel() const { return setUp_; }
  /// The first goal still open in the current level, or null.
  const WinCondition* FirstOpenGoal() const;
  /// The current level's moves not yet used (0 without a level).
  int MovesLeft() const;

  // ---- the player's move ----
  /// The pointer went up while input was open.
  void Release();
  /// A swipe of the sphere `picked` (its cell read now) along `axis` in `dir`: the neighbour it
  /// reaches swaps with it, when there is one.
  void Swipe(SphereId picked, SwipeAxis axis, SwipeDirection dir);
  /// The same by cell (the bots' and the tests' way).
  void SwipeCell(int row, int col, SwipeAxis axis, SwipeDirection dir);

  // ---- the board's routines, called by the game around it ----
  /// Empties every tower.
  void ClearGrid();
  /// A fresh board for the current level, a second from now (its deal, its presets, the start grid).
  void StartNewBoard();
  /// The line check, as the turn runs it.
  void CheckAllMatches();
  /// The start grid's fix: every line of the fresh board recoloured away (a second after the
  /// board is built; the driver and the benchmarks also call it at will).
  void FixStartGrid();
  /// The duplicate sweep: of two spheres filed under one cell, the later goes.
  void RemoveDuplicates();
  /// The settle pass and the refill that follows it.
  void StartSettle();
  /// New spheres in every empty row, and the check half a second later.
  void StartRegenerate();
  /// Every sphere of every tower takes a random colour, no three stacked alike (a tool of the
  /// driver's; the line rules do not ask for it).
  void AssignColors();
  /// The log-only check of the towers' order.
  void RowChecker();
  /// Everything of the level under way stops (the level was given up).
  void Abandon();
  /// A new game's counters: no points, moves or bonus seconds (the points shown as 0).
  void NewGameCounters();
  /// Everything back to a fresh game on an empty board (a scene load); the levels stay.
  void Reset();

  // ---- the frame ----
  /// The due calls and steps of the frame on `agenda.clock`, run by `runner` (this match when
  /// nobody else takes the game's own routines); whether any ran.
  bool Tick(AgendaRunner* runner = nullptr);
  /// The end of the frame: what was taken off is gone.
  void EndFrame() { board.Flush(); }

  // ---- reading the rules ----
  /// Columns still falling into place.
  int dropsRunning() const { return agenda.Running(JobKind::Drop); }
  /// The board waits for the player's move: nothing under way and every tower whole, each
  /// sphere in its row's slot. (Whether input is open is the game's: it asks that first.)
  bool BoardSettled() const;
  const std::vector<SphereId>& selected() const { return selected_; }
  const std::vector<NotedSpecial>& noted() const { return noted_; }
  const std::vector<std::vector<SphereId>>& newColumns() const { return newColumns_; }
  SwipeAxis swipeAxis() const { return swipeAxis_; }
  /// The last forward swap's pair (the neighbour, then the swiped sphere).
  std::pair<SphereId, SphereId> savedPair() const { return {saved1_, saved2_}; }
  /// Whether a line check of the board as it stands would find a line.
  bool HasLine() const;
  /// The colours new spheres take: the current level's; for a level without colours (or no level)
  /// an error line, once per level, and the six board colours.
  const std::vector<TagId>& LevelColors();

  // ---- what the game's routines share (the runner's side) ----
  void Resume(Job& job) override;
  void Perform(CallKind call) override;

  // ---- fixtures: the driver's and the tests' ways to lay a board ----
  /// Gives a sphere a new tag (its look follows).
  void Retag(SphereId id, TagId tag);
  /// Puts a special in the sphere's cell as a clearing makes one, taking the sphere away (the
  /// overlays riding on it move to the special).
  SphereId PlaceSpecial(SphereId sphere, Leaves kind, LineAxis type, TagId color);
  /// Writes `busy` (the driver's `inProcess`).
  void ForceBusy(bool busy) { turn.busy = busy; }
  /// Takes `other`'s board, its current level (as this match's only one), its turn, counters and
  /// timing, with nothing under way: a copy to try things on. `sameLevel`: this match copied
  /// `other` last, and `other`'s level has not changed since; only its goals' counts are taken.
  void CopyBoardOf(const Match& other, bool sameLevel = false);

 private:
  friend class MoveFinder;  // carries swaps out on a copy
  friend class MatchProbe;  // the rules tests look inside
  // ---- swaps (swap.cpp) ----
  void StartSwap(SphereId a, SphereId b);
  void StepSwap(Job& job);
  void SwapSuccess(SphereId a, SphereId b);
  /// A swap back that leaves the allowance used up while a goal is open loses the level.
  void LoseIfOutOfMoves();
  // ---- checks (checks.cpp) ----
  /// A line a check finds: its spheres (a range of the check's list, in the order the clearing
  /// gathers them) and what it runs along.
  struct FoundLine {
    uint32_t first, count;
    LineAxis axis;
  };
  /// Every line of the board as it stands, in the order the check meets them.
  void FindLines(std::vector<FoundLine>& lines, std::vector<SphereId>& spheres) const;
  void AddLine(const std::vector<SphereId>& line, LineAxis type);
  bool IsSwapped(SphereId id) const;
  void StepLandedCheck(Job& job);
  // ---- clearing (clearing.cpp) ----
  void DestroyMatchedObjects();
  void CheckWin();
  void WinLevel();
  void LoseLevel();
  void CountGoal(TagId ball, std::string_view cell);
  void AwardPoints(int points);
  void AwardEffectPoints(int points);
  void GrantTimeBonus(int seconds);
  void PlaySfx(int clip);
  void ShowHit(Hit hit);
  void StepSettleDelay(Job& job);
  // ---- specials (specials.cpp) ----
  void CreateSuperball(const NotedSpecial& special);
  /// A special reached by a clearing goes off: what its row of the table says it reaches joins the clearing.
  void ApplySpecial(const Sphere& special);
  void ApplyColorBomb(TagId color);
  void DestroyEverything();
  void StepThreeLines(Job& job);
  /// A step of the three-line effect clears what it selected (`length` spheres in each of its
  /// three lines), then waits its second.
  void ClearThreeLines(Job& job, int length);
  void StepRebuild(Job& job);
  void StepClearForRebuild(Job& job);
  bool LevelDecided();
  void SelectTower(int col);
  void SelectRing(int row);
  void Select(SphereId id);
  /// A fresh column of spheres for tower `col`, made above it, coloured and dressed, and dropped.
  void BuildReplacementColumn(int col);
  std::vector<SphereId> MakeColumn(int col, bool colored);
  void StartDrop(std::vector<SphereId> spheres, int steps);
  void StepDrop(Job& job);
  // ---- settling and refill (cascade.cpp) ----
  void StepSettle(Job& job);
  void StepSlides(Job& job);
  void FileSphere(const Slide& slide);
  void StepRefill(Job& job);
  void StepRegenerate(Job& job);
  // ---- the deal (deal.cpp) ----
  void StepNewBoard(Job& job);
  void DealStartColors();
  void SetupLevel();
  void ShowBoard();
  TagId RandomLevelColor();
  /// A random one of `colors` (LevelColors' answer, asked once for many spheres).
  TagId RandomColorOf(const std::vector<TagId>& colors);

  // ---- events and the log ----
  Event& Emit(EventKind kind, SphereId a = kNoSphere) {
    // An event nobody collects is written into one that nobody reads.
    if (!((recorded >> static_cast<unsigned>(kind)) & 1u)) return discarded_;
    return Record(kind, a);
  }
  /// A collected event, added to the list.
  Event& Record(EventKind kind, SphereId a);
  /// An event naming a list of spheres.
  Event& EmitSpheres(EventKind kind, const std::vector<SphereId>& spheres);
  void EmitMade(SphereId id, int row, int col, bool above);
  void EmitTowerChanged(int col) { Emit(EventKind::TowersChanged).value = col; }
  bool logging() const { return log != nullptr; }
  // A line made of pieces is built only while logging; callers guard those with logging().
  void Info(const char* text) const;
  void Info(std::string text) const;
  void Error(std::string text) const;
  const std::string& TagText(TagId tag) const { return board.tags.Text(tag); }
  std::string NameOf(SphereId id) const;

  Random& random_;
  std::vector<SphereId> selected_;   ///< `CurrentSelected`: the spheres of the clearing, in order
  std::vector<NotedSpecial> noted_;  ///< `Superballs`
  std::vector<SphereId> swapped_;    ///< `TwoSwipedOnes`
  SphereId saved1_ = kNoSphere, saved2_ = kNoSphere;
  SwipeAxis swipeAxis_ = SwipeAxis::None;
  std::vector<std::vector<SphereId>> newColumns_;  ///< `NewCols`: the spheres of the board built last
  Level* setUp_ = nullptr;
  int emptyColorsReported_ = -1;  ///< the level whose missing colours were last reported
  std::vector<TagId> colors_;     ///< LevelColors' answer, kept for the caller
  uint32_t motions_ = 0;
  mutable std::vector<int> run_;  ///< the line finder's scratch
  mutable std::vector<SphereId> cellScratch_;
  mutable std::vector<int> keyScratch_;  ///< the line check's tag of each cell
  std::vector<uint64_t> claimed_;        ///< the duplicate sweep's cells claimed so far, a bit each
  std::vector<char> filled_;             ///< the refill's rows of one tower that hold a sphere
  std::vector<Slide> slides_;            ///< the settle pass's slides as it finds them
  std::vector<std::pair<int, int>> claimedOutside_;
  /// The rings and towers a line check looks at: every one, but for a copy whose board had no
  /// line before its swap (only the swap's own rings and towers can have one then).
  uint64_t scanRings_ = ~0ull, scanTowers_ = ~0ull;
  /// The copy's towers hold one sphere for each row, in row order, with the tags of this grid
  /// (the finder says so of a whole board it swaps on): a cell's sphere is its tower's at the
  /// row's place, and its tag the grid's.
  const TagGrid* whole_ = nullptr;
  /// A finder's copy: what a swap's first clearing does is all that is read of it, so the
  /// clearing ends there (no duplicate sweep after it, no result, no settling).
  bool firstClearingOnly_ = false;
  std::vector<SphereId> removal_;
  mutable std::vector<FoundLine> found_;
  mutable std::vector<SphereId> foundSpheres_;
  std::vector<SphereId> line_;
  std::vector<uint64_t> seen_;         ///< the clearing's visited spheres, a bit for each sphere number
  Event discarded_{EventKind::Sound};  ///< where the events nobody collects are written
};

}  // namespace spindle::rules
