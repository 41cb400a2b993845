#pragma once
// The board controller and its records. One component, declared once here; its
// operations are implemented one file per concern in game/board/.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class LoadJsonData;
class CountdownTimer;
class Interstitial;
class Rearrangement;
class GridMatchFixer;
struct Level;
struct WinCondition;

/// The axis of a swipe, written "horizontal" or "vertical" in the log; None before the first.
enum class SwipeAxis { None, Horizontal, Vertical };
/// The screen direction of a swipe.
enum class SwipeDirection { Right, Left, Up, Down };
/// What a line runs along, as the special it leaves records it: a ring ("row") or a tower
/// ("col"); a colour bomb's record says "normal".
enum class LineType { Row, Col, Normal };
/// The special a line leaves: a colour bomb or a line clearer ("Enhanced"); None makes nothing.
enum class SpecialKind { None, ColorBomb, Enhanced };
/// The hit effects played over the spheres of a clearing.
enum class Effect { StarHit, ElectroHit };

/// The words the log and the state dump use for these kinds.
constexpr const char* NameOf(SwipeAxis a) {
  return a == SwipeAxis::Horizontal ? "horizontal" : a == SwipeAxis::Vertical ? "vertical" : "";
}
constexpr const char* NameOf(SwipeDirection d) {
  return d == SwipeDirection::Right  ? "right"
         : d == SwipeDirection::Left ? "left"
         : d == SwipeDirection::Up   ? "up"
                                     : "down";
}
constexpr const char* NameOf(LineType t) {
  return t == LineType::Row ? "row" : t == LineType::Col ? "col" : "normal";
}
constexpr const char* NameOf(SpecialKind k) {
  return k == SpecialKind::ColorBomb ? "ColorBomb" : k == SpecialKind::Enhanced ? "Enhanced" : "";
}

/// The record on every sphere: its cell.
class SphereScript final : public Component {
 public:
  int col = 0;
  int row = 0;
  float swipeThreshold = 50.0f;  ///< kept from the game's rules; no code reads it (SwipeMatch has its own)
  bool isEnhanced = false;       ///< a line clearer: read by the clearing, which sets it off
  bool isHorizontal = false;     ///< the line clearer clears its ring (true) or its tower
  bool isRejected = false;       ///< kept from the game's rules; no code reads it
  /// row = child index in the tower, col = the tower's child index in its parent.
  void SetRowCol();
};

/// The spheres just created in one tower, in row order.
struct Columns {
  std::vector<Ref<GameObject>> SelectedCols;
  std::vector<int> SelectedIndices;  ///< kept from the game's rules; nothing fills or reads it
  std::vector<int> RequiredSteps;    ///< kept from the game's rules; nothing fills or reads it
};

/// A special sphere to be made when the clearing reaches its cell.
struct SuperballInfo {
  int col = 0;
  int row = 0;
  SpecialKind name = SpecialKind::None;
  LineType type = LineType::Normal;
  std::string color;  ///< colour tag of the line, "" for a colour bomb
};

class SwipeMatch final : public Component {
 public:
  // ---- fields, in declaration order ----
  float swipeThreshold = 50.0f;
  float minSwipeDistance = 20.0f;  ///< kept from the game's rules; no code reads it (swipeThreshold decides)
  float swapDuration = 0.25f;
  float reverseSwapDuration = 0.25f;
  int totalRows = 0;
  int minimumMatches = 3;  ///< kept from the game's rules; no code reads it: a line is three or more
  Ref<GameObject> Cam;
  uint32_t swipeLayerMask = 0;
  glm::vec2 touchStartPos{0.0f};
  glm::vec2 touchEndPos{0.0f};
  std::vector<std::string> tagsList;
  std::vector<Ref<GameObject>> SphereParents;
  std::vector<MaterialRef> Materials;
  std::vector<MaterialRef> EnhancedMaterials;
  std::vector<Ref<GameObject>> CurrentSelected;
  std::vector<Ref<GameObject>> TempCurrentSelected;
  std::vector<SuperballInfo> Superballs;
  Ref<AudioSource> Sfx;
  std::vector<std::shared_ptr<AudioClip>> audioClips;
  Ref<Label> AddedTime;
  SwipeAxis swipeType = SwipeAxis::None;
  Ref<GameObject> SavedObject1;
  Ref<GameObject> SavedObject2;
  bool reverseSwap = false;
  bool rearranged = false;
  int moveCount = 0;
  std::vector<Ref<GameObject>> TwoSwipedOnes;
  int row1 = 0;
  int row2 = 0;
  int col1 = 0;
  int col2 = 0;
  bool in3line = false;
  bool colorBombing = false;
  PrefabRef spherePrefab;
  std::vector<Columns> NewCols;
  std::vector<float> Rots;
  Ref<LoadJsonData> levelData;
  float timeSpan = 0.0f;  ///< length of a drop, set to 1 by MoveSpheresDown and read by it alone
  PrefabRef StarHitPrefab;
  PrefabRef LoveAuraPrefab;       ///< kept from the game's rules; no effect plays it
  PrefabRef LightningAuraPrefab;  ///< kept from the game's rules; no effect plays it
  PrefabRef ElectroHitPrefab;
  bool matchFound = false;
  std::vector<Ref<GameObject>> NewSpheres;
  Ref<GameObject> wintitle;
  Ref<GameObject> losetitle;
  Ref<Label> LevelNo;
  PrefabRef StatsPrefab;
  Ref<GameObject> StatsParent;
  Ref<GameObject> NextLevelButton;
  int scoreEachBall = 0;
  PrefabRef ColorBallPrefab;
  PrefabRef EnhancedBallPrefab;
  bool inProcess = false;
  /// A forward swap's turn is under way (from the swap's start until its turn ends or it
  /// is swapped back): releases start no swipe, so no second swap reads spheres in mid-move.
  bool swapTurnOpen = false;
  PrefabRef scoretextPrefab;
  bool objectFound = false;
  int thisRow = 0;
  int thisCol = 0;
  Ref<GameObject> swippedObject;
  /// What the pointer ray through `touchStartPos` hit when the button went down.
  Ref<GameObject> pressedObject;
  std::string firstTag;  ///< kept from the game's rules; no code reads it
  bool gameState = false;
  Ref<GameObject> HomeScreen;
  Ref<GameObject> GameoverScreen;
  Ref<GameObject> RecordScreen;
  Ref<GameObject> LoadingScreen;
  Ref<GameObject> LevelsScreen;
  Ref<Label> EndText;  ///< kept from the game's rules; no code writes it
  Ref<CountdownTimer> timer;
  Ref<GameObject> Fade;
  Ref<Interstitial> ad;
  int addedTime = 0;
  Ref<Label> PointsText;
  Ref<Label> StatusText;
  Ref<Label> movestext;
  int currentPoints = 0;
  std::string formattedTime;

  // ---- operations, in declaration order ----
  Task TimePop();                                                                             // feedback.cpp
  void PlaySfx(int id);                                                                       // feedback.cpp
  Task reArrangeDelay();                                                                      // result.cpp
  void DetectSwipe();                                                                         // swipe.cpp
  void DetectNeighbor(SwipeAxis side, SwipeDirection dir, int row, int col);                  // swipe.cpp
  void DetectNeighbor2(int row, int col);                                                     // swipe.cpp
  Task SwapObjects(Ref<GameObject> object1, Ref<GameObject> object2);                         // swipe.cpp
  void SwapSuccess(GameObject* object1, GameObject* object2);                                 // swipe.cpp
  Task Apply3Line(int row, int col);                                                          // specials.cpp
  void ApplyEnhanced(SwipeAxis direction, int row, int col);                                  // specials.cpp
  void PlaceInner(GameObject* sphere);                                                        // clearing.cpp
  void ApplyColorBomb(const std::string& color);                                              // specials.cpp
  void ClearGrid();                                                                           // grid.cpp
  void DestroyEverything();                                                                   // specials.cpp
  Task RefreshGrid();                                                                         // clearing.cpp
  Task CreateNewGrid();                                                                       // grid.cpp
  void AlignGrid();                                                                           // clearing.cpp
  Task MoveSpheresDown(int destroyedIndex, int steps, std::vector<Ref<GameObject>> spheres);  // clearing.cpp
  void CheckAllMatches();                                                                     // matching.cpp
  SphereScript* GetSphereInRow(GameObject* tower, int row) const;                             // grid.cpp
  void CheckRowForMatches(int row);                                                           // matching.cpp
  void HandleMatch(const std::vector<GameObject*>& currentMatch, LineType matchtype);         // matching.cpp
  void CheckColumnForMatches(int col);                                                        // matching.cpp
  void RemoveDuplicates(std::vector<Ref<GameObject>>& list) const;                            // matching.cpp
  bool IsSwipedSphere(GameObject* sphere) const;                                              // matching.cpp
  void AddToCurrentSelected(const std::vector<GameObject*>& matches, LineType enh_type);      // matching.cpp
  void RowChecker();  // color_checks.cpp
  /// Runs CheckAllMatches once no column is dropping any more.
  Task CheckWhenLanded();             // matching.cpp
  void CreateVfx(Effect effectName);  // clearing.cpp
  void AddSuperBallInfo(int row, int col, SpecialKind name, LineType type,
                        const std::string& color);                             // matching.cpp
  void CheckRows();                                                            // color_checks.cpp
  void DestroyMatchedObjects();                                                // clearing.cpp
  void CheckWin();                                                             // result.cpp
  void UpdateWinConditions(const std::string& ball, const std::string& cell);  // result.cpp
  void CreateSuperball(int row, int col, SpecialKind name, glm::vec3 pos, LineType type,
                       const std::string& color);                                       // specials.cpp
  void DetermineEnhanced(GameObject* sphere, LineType type, const std::string& color);  // specials.cpp
  void Update() override;  // swipe.cpp (per-frame tick)
  void DetectObject();     // swipe.cpp
  void DisableCamRevol();  // swipe.cpp
  /// What a touch at this screen point picks: the nearest hit on `swipeLayerMask`, the
  /// cylinder's core included, or null; never a sphere the player cannot see.
  GameObject* PickAt(glm::vec2 screen) const;  // swipe.cpp
  /// The pointer ray through the sphere's centre hits it first.
  bool IsVisible(const GameObject& sphere) const;  // swipe.cpp
  /// A touch can pick the sphere: its centre is on the screen and IsVisible.
  bool IsTouchable(const GameObject& sphere) const;                // swipe.cpp
  void Start() override;                                           // grid.cpp (first activation)
  void PlayButton();                                               // screens.cpp
  void LevelsNext();                                               // screens.cpp
  Task ShowFade();                                                 // screens.cpp
  void PlayAgain();                                                // screens.cpp
  void NextLevel();                                                // screens.cpp
  void HomeButton();                                               // screens.cpp
  void RecordsButton();                                            // screens.cpp
  void RecordsBack();                                              // screens.cpp
  void LevelsBack();                                               // screens.cpp
  void Gameover();                                                 // result.cpp
  void AwardPoints(int points);                                    // feedback.cpp
  void ConvertTime(int totalSeconds);                              // result.cpp
  void UpdateHighScores(int newScore, int newMoves, int newTime);  // result.cpp

  // ---- helpers shared by the files above ----
  /// Starts a sequence from outside the component (button actions, the driver).
  void Run(Task task) { StartCoroutine(std::move(task)); }
  /// The level has been won or lost; no move starts until the next level change.
  bool levelDecided = false;
  /// The first win condition still open in the current level, or null.
  const WinCondition* FirstOpenCondition() const;  // result.cpp
  /// A swap back that leaves the allowance used up while a condition is open loses the level.
  bool LoseIfOutOfMoves();  // result.cpp
  void WinLevel();          // result.cpp
  /// "LEVEL " and the number of the level just played, on the game-over panel (win or loss).
  void ShowLevelNumber();  // result.cpp
  void LoseLevel();        // result.cpp
  /// Empties the loss summary under StatsParent (PlayAgain's first step).
  void ClearLossSummary();  // result.cpp
  /// The record of the level being played, or null when that index has no level.
  Level* CurrentLevel() const;           // grid.cpp
  Rearrangement* rearrangement() const;  // grid.cpp
  GridMatchFixer* fixer() const;         // grid.cpp
  int towerCount() const { return static_cast<int>(SphereParents.size()); }
  /// BoardAtRest as read once in this frame, by the first that asks; for the Updates that sit
  /// after the rules' own (the reshuffle, the hint), which would otherwise each walk the board.
  bool AtRestThisFrame();            // reshuffler.cpp
  GameObject* Tower(int col) const;  // grid.cpp
  /// The material for a colour tag: Materials[k] for the first tagsList[k] equal to it, or null.
  MaterialRef MaterialForTag(const std::string& tag) const;  // grid.cpp
  /// The one way a sphere comes onto the board: made from `prefab` as the last child of tower
  /// `col`, standing at `localPosition` in it and filed under the cell (row, col). Null when
  /// the tower or the template is missing.
  GameObject* MakeSphere(const PrefabRef& prefab, int col, int row, glm::vec3 localPosition);  // grid.cpp
  /// Gives a sphere a colour tag and that colour's material (a tag without one keeps the old).
  void ColorSphere(GameObject* sphere, const std::string& tag) const;  // grid.cpp
  /// Recolours a sphere on the board: its tag, material and inner object (the old inner
  /// object goes at the end of the frame; overlays riding on it stay).
  void RecolorSphere(GameObject* sphere, const std::string& tag);  // clearing.cpp
  /// A new column of `totalRows` spheres for tower `col`, made above it in row order. With
  /// `colored`, each takes a random level colour and its inner object as it is made.
  std::vector<Ref<GameObject>> MakeColumn(int col, bool colored);  // grid.cpp
  /// The colours new spheres take: the current level's colours; for a level without colours
  /// (or no level) an error line, once per level, and the six board colours.
  std::vector<std::string> LevelColors();  // clearing.cpp
  /// A colour tag drawn uniformly from LevelColors().
  std::string RandomLevelColor();  // clearing.cpp
  /// Colours the spheres of NewCols from LevelColors(), each colour on an even share of the
  /// cells (a shuffled deck), before the level's presets and the start-grid fixer.
  void DealStartColors();             // grid.cpp
  int emptyColorsReportedLevel = -1;  ///< the level whose missing colours were last reported
  /// A level change (ShowFade) is running; a second one would empty the board before the
  /// first new board exists, so it is refused until the first ends.
  bool levelChanging = false;  // screens.cpp
  /// True (with a log line) while a level change runs, or when `level` is not in the level
  /// list (no file, an empty one, an index past its end): the caller then does nothing.
  bool RefuseLevelChange(int level);  // screens.cpp
  bool RefuseLevelChange();           ///< for the current level              // screens.cpp
  /// Columns still dropping into place (MoveSpheresDown): no match check reads the board
  /// until they have landed.
  int dropsRunning = 0;  // clearing.cpp
  /// Checks in a row of this turn that found lines; a cascade is stopped at kMaxCascadeChecks.
  int cascadeChecks = 0;                        // matching.cpp
  static constexpr int kMaxCascadeChecks = 50;  ///< far beyond any cascade of a level of two or more colours

 private:
  int64_t atRestFrame_ = -1;  ///< the frame of the last at-rest reading
  bool atRest_ = false;

  // ---- what every special effect shares (specials.cpp) ----
  /// Adds `seconds` to the countdown and to this game's bonus and pops the "+N secs" label.
  void GrantTimeBonus(int seconds);
  /// Points of an effect: every floating score text of its clearing shows 10.
  void AwardEffectPoints(int points);
  /// A fresh column of spheres for tower `col`, made above it and dropped at once.
  void BuildReplacementColumn(int col);
};

}  // namespace spindle
