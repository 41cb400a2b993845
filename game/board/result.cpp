// The level result after every clearing, the game-over screen, the high-score entry and
// the level countdown.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/board/board_layout.h"
#include "game/board/countdown_timer.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/presentation/camera_orbit.h"
#include "game/rearrangement/rearrangement.h"
#include "game/records/game_data.h"

namespace spindle {

namespace {

void Show(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.Get()) g->SetActive(shown);
}

std::string PictureName(const WinCondition& c) {
  if (ColorIndexOf(c.Ball) >= 0) return c.Ball;
  if (c.Cell == "Glass" || c.Cell == "Trap") return c.Cell;
  return "";
}

}  // namespace

void SwipeMatch::UpdateWinConditions(const std::string& ball, const std::string& cell) {
  Level* level = CurrentLevel();
  if (!level) return;
  for (WinCondition& c : level->WinConditions)
    if (c.Ball == ball && c.Cell == cell && c.Done < c.Need) ++c.Done;
}

const WinCondition* SwipeMatch::FirstOpenCondition() const {
  const Level* level = CurrentLevel();
  if (!level) return nullptr;
  for (const WinCondition& c : level->WinConditions)
    if (c.Done < c.Need) return &c;
  return nullptr;
}

void SwipeMatch::CheckWin() {
  Level* level = CurrentLevel();
  if (!level) {
    // Nothing can be won or lost without a level record; keep the board going.
    log().Error("No level record for level " + std::to_string(LevelManager::level_id) +
                "; the result is not checked");
    Superballs.clear();
    PlaySfx(1);
    StartCoroutine(reArrangeDelay());
    return;
  }
  if (!FirstOpenCondition()) {
    WinLevel();
    return;
  }
  // At or past the allowance: a move taken beyond it must not make the level unlosable.
  if (moveCount >= level->MaxMoves) {
    LoseLevel();
    return;
  }
  Superballs.clear();
  PlaySfx(1);
  StartCoroutine(reArrangeDelay());
}

bool SwipeMatch::LoseIfOutOfMoves() {
  const Level* level = CurrentLevel();
  if (!level || levelDecided || moveCount < level->MaxMoves || !FirstOpenCondition()) return false;
  LoseLevel();
  return true;
}

void SwipeMatch::ShowLevelNumber() {
  if (Label* l = LevelNo.Get()) l->text = "LEVEL " + std::to_string(LevelManager::level_id + 1);
}

void SwipeMatch::WinLevel() {
  levelDecided = true;
  log().Info("LEVEL CLEARED");
  Show(wintitle, true);
  Show(losetitle, false);
  ShowLevelNumber();
  Show(NextLevelButton, true);
  // Lines a lost game left (a game left through the level list keeps them for the next loss)
  // are not this win's: the win panel shows its stars and score without them.
  Show(StatsParent, false);
  if (LevelManager* lm = LevelManager::Instance.Get()) {
    lm->MarkLevelAsCompleted(LevelManager::level_id);
    lm->UnlockNextLevel(LevelManager::level_id);
  }
  SPINDLE_INVOKE(Gameover, 1.0f);
}

void SwipeMatch::LoseLevel() {
  levelDecided = true;
  log().Info("LEVEL FAILED");
  Show(wintitle, false);
  Show(losetitle, true);
  ShowLevelNumber();
  Show(NextLevelButton, false);
  Show(StatsParent, true);
  GameObject* parent = StatsParent.Get();
  const LoadJsonData* data = levelData.Get();
  const Level* level = CurrentLevel();
  if (level)
    for (const WinCondition& c : level->WinConditions) {
      if (c.Need <= 0 || !StatsPrefab || !parent) continue;
      GameObject* line = Instantiate(*StatsPrefab, parent);
      const int picture = PictureIndexOf(c.Ball, c.Cell);
      if (data && picture >= 0 && picture < static_cast<int>(data->BallTypesSprites.size()))
        if (auto* own = line->GetComponent<Image>())
          own->sprite = data->BallTypesSprites[static_cast<size_t>(picture)];
      // Both looked up before anything is hidden, so a met line is emptied even when
      // hiding its image hides the whole line. The game-over screen is still hidden at
      // this point, so the lookups include inactive objects.
      Image* image = line->GetComponentInChildren<Image>(true);
      Label* label = line->GetComponentInChildren<Label>(true);
      if (c.Done < c.Need) {
        log().Info("FOUND=" + PictureName(c));
        if (image) image->gameObject()->SetActive(true);
        if (label) label->text = std::to_string(c.Done) + "/" + std::to_string(c.Need);
      } else {
        if (image) image->gameObject()->SetActive(false);
        if (label) label->text = "";
      }
    }
  SPINDLE_INVOKE(Gameover, 1.0f);
}

void SwipeMatch::ClearLossSummary() {
  if (GameObject* stats = StatsParent.Get())
    for (int i = 0; i < stats->childCount(); ++i) Destroy(stats->GetChild(i));
}

Task SwipeMatch::reArrangeDelay() {
  co_await Seconds(0.25);
  if (Rearrangement* re = rearrangement()) {
    re->RemoveDuplicates();
    re->CheckEachColumnForRearrangment();
  }
  // The orbit works again even if the finger is still down.
  if (GameObject* cam = Cam.Get())
    if (auto* orbit = cam->GetComponent<SwipeCameraController>()) orbit->SetEnabled(true);
}

void SwipeMatch::Gameover() {
  ConvertTime(addedTime + 300);
  gameState = false;
  Show(GameoverScreen, true);
  UpdateHighScores(currentPoints, moveCount, addedTime + 300);
}

void SwipeMatch::ConvertTime(int totalSeconds) {
  formattedTime = std::to_string(totalSeconds / 60) + "m:" + std::to_string(totalSeconds % 60) + "s";
}

void SwipeMatch::UpdateHighScores(int newScore, int newMoves, int newTime) {
  ISettingsStore* store = world().services.settings;
  if (store) GameData::EnsureLoaded(*store);
  const size_t n = GameData::highScores.size();
  size_t place = n;
  for (size_t i = 0; i < n; ++i)
    if (GameData::highScores[i] < newScore) {
      place = i;
      break;
    }
  if (place == n) return;
  for (size_t i = n - 1; i > place; --i) {
    GameData::highScores[i] = GameData::highScores[i - 1];
    GameData::highMoves[i] = GameData::highMoves[i - 1];
    GameData::highTimes[i] = GameData::highTimes[i - 1];
  }
  GameData::highScores[place] = newScore;
  GameData::highMoves[place] = newMoves;
  GameData::highTimes[place] = newTime;
  if (store) GameData::SaveHighScores(*store);
}

// ---- the countdown ----

void CountdownTimer::Start() { gameStart = false; }

void CountdownTimer::StartTicking() { StartCoroutine(Go()); }

Task CountdownTimer::Go() {
  co_await Seconds(3.0);
  gameStart = true;
  if (SwipeMatch* sm = swipeMatch.Get()) sm->gameState = true;
}

void CountdownTimer::Update() {
  if (!gameStart) return;
  if (timeRemaining > 0.0f)
    timeRemaining = std::max(timeRemaining - deltaTime(), 0.0f);
  else
    timeRemaining = 0.0f;
  DisplayTime(timeRemaining);
}

void CountdownTimer::DisplayTime(float timeToDisplay) {
  const int minutes = static_cast<int>(std::floor(timeToDisplay / 60.0f));
  const int seconds = static_cast<int>(std::floor(std::fmod(timeToDisplay, 60.0f)));
  if (!shown_ || minutes != shownMinutes_ || seconds != shownSeconds_) {
    std::snprintf(shownText_, sizeof shownText_, "%d:%02d", minutes, seconds);
    shownMinutes_ = minutes;
    shownSeconds_ = seconds;
    shown_ = true;
  }
  // Also when the label was written by someone else since.
  if (Label* l = timerText.Get())
    if (l->text != shownText_) l->text = shownText_;
}

}  // namespace spindle
