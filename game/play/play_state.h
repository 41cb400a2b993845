#pragma once
// The game being played, around the board's rules: the level list and the level played, the
// level change (fade, new board, countdown), the countdown, whether input is open, the result's
// game over, the player's progress and records. Pure, like the rules: a world owns one and
// shows it; a bot plays one with no world at all.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/levels/level_check.h"
#include "game/play/progress.h"
#include "game/rules/match.h"
#include "game/rules/moves.h"
#include "game/rules/reshuffle.h"
#include "platform/log.h"
#include "platform/services.h"

namespace spindle::play {

using rules::Match;

/// The level countdown: from 300 s, running from three seconds after the first level change,
/// never below 0, never reset (a later game goes on from the time left).
struct Countdown {
  float timeRemaining = 300.0f;
  bool running = false;  ///< `gameStart`
  /// One frame of `dt` seconds while it runs.
  void Tick(float dt);
};

class PlayState : public rules::AgendaRunner, public rules::MatchHooks {
 public:
  PlayState(int towers, int rows, Random& random, rules::Timing timing = {});

  rules::Match match;
  Countdown countdown;
  /// Pointer input is open (`gameState`): from the countdown's start to the game over.
  bool inputOpen = false;
  /// A level change runs; a second one is refused until it ends.
  bool levelChanging = false;
  LevelProgress progress;
  HighScores records;
  rules::Reshuffle reshuffle;
  rules::MoveFinder finder;
  /// The game-over screen's time, "2m:5s", of the last game over.
  std::string formattedTime;
  /// The store of progress, records and the player's settings; none keeps nothing.
  ISettingsStore* store = nullptr;
  /// The level list was read (false with no file, or one that did not parse).
  bool levelsLoaded = false;

  // ---- the log ----
  void SetLog(Log* log) { match.log = log; }
  Log* log() const { return match.log; }

  // ---- the levels ----
  int level() const { return match.levelIndex; }
  void SetLevel(int index) { match.levelIndex = index; }
  int levelCount() const { return static_cast<int>(match.levels.size()); }
  /// Reads the level list from the level file's text, naming every problem in the log. A text
  /// `checkedAtBuild` (see IResources::CheckedAtBuild) has its start boards left undealt.
  void LoadLevels(std::string_view text, const std::string& fileName = "LevelsData",
                  bool checkedAtBuild = false);
  /// Every part of the game that belongs to its scene back to a fresh start (a scene load):
  /// the level played, the progress and the records go on.
  void ResetScene();

  // ---- the level's course ----
  /// True (with a log line) while a level change runs, or when `level` is not in the list: the
  /// caller then does nothing.
  bool RefuseLevelChange(int level);
  bool RefuseLevelChange() { return RefuseLevelChange(level()); }
  /// The level change of every new game: the fade, the counters set back, a fresh board a second
  /// later, the countdown's start. Refused as RefuseLevelChange says.
  void StartLevelChange();
  /// The replay's and the next level's: no clearing is under way any more.
  void ClearBusy() { match.turn.Apply(rules::TurnEvent::Restarted); }
  /// The next level, or the last one again; then the level change.
  void NextLevel();
  /// The level under way stops: no result, no progress, no record.
  void Abandon();

  // ---- a frame ----
  /// Sets the frame's clock (the world's, or the bot's own).
  void SetClock(const rules::Clock& clock) { match.agenda.clock = clock; }
  /// The board waits for the player: input open, nothing under way, every tower whole.
  bool AtRest() const { return inputOpen && !levelChanging && match.BoardSettled(); }
  /// The board takes a move: input open, no turn under way, the level not decided, no level change.
  bool TakesMove() const { return inputOpen && !match.turn.Open() && !match.turn.decided && !levelChanging; }
  /// A release of the pointer. It counts while input is open and no turn is under way (the turn
  /// then forgets its last clearing); whether it counted.
  bool Released();
  /// After the frame's input: the reshuffle's look at the board (at rest or not, as read
  /// now), and the countdown.
  void EarlyFrame(Random& random, bool atRest);
  /// The frame's due calls and steps; whether any ran.
  bool LateFrame() { return match.Tick(this); }
  /// The end of the frame.
  void EndFrame() { match.EndFrame(); }

  // ---- the runner's and the hooks' side ----
  void Resume(rules::Job& job) override;
  void Perform(rules::CallKind call) override;
  void Won() override;
  void Lost() override;
  void BonusSeconds(int seconds) override { countdown.timeRemaining += static_cast<float>(seconds); }

 private:
  void StepLevelChange(rules::Job& job);
  void GameOver();
};

/// The countdown's label: minutes, ":", two digits of seconds.
std::string CountdownText(float seconds);
/// "2m:5s" for 125 seconds.
std::string MinutesAndSeconds(int totalSeconds);

}  // namespace spindle::play
