#include "game/play/play_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace spindle::play {

using rules::CallKind;
using rules::EventKind;
using rules::Job;
using rules::JobKind;

void Countdown::Tick(float dt) {
  if (!running) return;
  timeRemaining = timeRemaining > 0.0f ? std::max(timeRemaining - dt, 0.0f) : 0.0f;
}

std::string CountdownText(float seconds) {
  const int minutes = static_cast<int>(std::floor(seconds / 60.0f));
  const int rest = static_cast<int>(std::floor(std::fmod(seconds, 60.0f)));
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", minutes, rest);
  return text;
}

std::string MinutesAndSeconds(int totalSeconds) {
  return std::to_string(totalSeconds / 60) + "m:" + std::to_string(totalSeconds % 60) + "s";
}

PlayState::PlayState(int towers, int rows, Random& random, rules::Timing timing)
    : match(towers, rows, random, timing) {
  match.hooks = this;
}

void PlayState::LoadLevels(std::string_view text, const std::string& fileName, bool checkedAtBuild) {
  LevelFileReading reading = ReadLevelFile(text, BoardShape{match.board.rows(), match.board.towers()},
                                           checkedAtBuild ? StartDeals::None : StartDeals::UntilOnePlays);
  // Every fault is named; the game goes on with the sound values the reading put in its place.
  if (Log* l = log())
    for (const LevelProblem& p : reading.problems)
      if (!p.warning) l->Error("Level file \"" + fileName + "\" " + p.Text());
  if (!reading.levels) return;
  match.levels.swap(*reading.levels);  // taken, not copied
  levelsLoaded = true;
  if (Log* l = log()) {
    l->Info("Number of levels: " + std::to_string(levelCount()));
    if (levelCount() >= 1) {
      l->Info("First Level Number: " + std::to_string(match.levels[0].LevelNumber));
      std::string colors;
      for (size_t i = 0; i < match.levels[0].Colors.size(); ++i)
        colors += (i ? ", " : "") + match.levels[0].Colors[i];
      l->Info("First Level Colors: " + colors);
    }
  }
}

void PlayState::ResetScene() {
  match.Reset();
  match.levels.clear();
  countdown = Countdown{};
  inputOpen = false;
  levelChanging = false;
  levelsLoaded = false;
  formattedTime.clear();
  reshuffle.Forget();
}

bool PlayState::RefuseLevelChange(int index) {
  if (levelChanging) {
    if (Log* l = log()) l->Info("A level change is already running; this one is refused.");
    return true;
  }
  // No level file, an empty one, or an index past its end: there is nothing to build.
  if (index < 0 || index >= levelCount()) {
    if (Log* l = log())
      l->Error("There is no level " + std::to_string(index + 1) + " to play; the level change is refused.");
    return true;
  }
  return false;
}

void PlayState::StartLevelChange() {
  Job& job = match.agenda.Add(JobKind::LevelChange);
  StepLevelChange(job);
}

void PlayState::StepLevelChange(Job& job) {
  switch (job.stage++) {
    case 0:
      if (RefuseLevelChange()) {
        job.done = true;
        return;
      }
      levelChanging = true;
      match.EmitFlow(EventKind::LevelChangeBegun);
      return match.agenda.WaitSeconds(job, 1.0);
    case 1: {
      match.EmitFlow(EventKind::LevelsHidden);
      match.NewGameCounters();
      match.ClearGrid();
      match.StartNewBoard();
      // The countdown runs, and input opens, three seconds later.
      Job& start = match.agenda.Add(JobKind::CountdownStart);
      Resume(start);
      return match.agenda.WaitSeconds(job, 1.0);
    }
    default:
      job.done = true;
      match.EmitFlow(EventKind::LevelChangeEnded);
      levelChanging = false;
  }
}

void PlayState::NextLevel() {
  if (RefuseLevelChange()) return;
  ClearBusy();
  // On the last level this replays it.
  if (level() < levelCount() - 1) SetLevel(level() + 1);
  StartLevelChange();
}

void PlayState::Abandon() {
  match.Abandon();
  inputOpen = false;  // opened again by the next level's countdown start
  levelChanging = false;
  match.EmitFlow(EventKind::LevelAbandoned);
  if (Log* l = log()) l->Info("Level " + std::to_string(level() + 1) + " given up.");
}

bool PlayState::Released() {
  const rules::TurnState& turn = match.turn;
  if (!inputOpen || turn.Open() || turn.decided) return false;
  match.Release();
  return true;
}

void PlayState::EarlyFrame(Random& random, bool atRest) {
  reshuffle.Observe(match, atRest, finder, random);
  countdown.Tick(match.agenda.clock.dt);
}

void PlayState::Resume(Job& job) {
  switch (job.kind) {
    case JobKind::LevelChange:
      return StepLevelChange(job);
    case JobKind::CountdownStart:
      if (job.stage++ == 0) return match.agenda.WaitSeconds(job, 3.0);
      job.done = true;
      countdown.running = true;
      inputOpen = true;
      match.EmitFlow(EventKind::InputOpened);
      return;
    default:
      return match.Resume(job);
  }
}

void PlayState::Perform(CallKind call) {
  if (call == CallKind::GameOver) return GameOver();
  match.Perform(call);
}

void PlayState::Won() {
  progress.Win(store, level(), levelCount());
  match.agenda.CallLater(CallKind::GameOver, 1.0);
}

void PlayState::Lost() { match.agenda.CallLater(CallKind::GameOver, 1.0); }

void PlayState::GameOver() {
  const int seconds = match.score.bonusSeconds + 300;
  formattedTime = MinutesAndSeconds(seconds);
  inputOpen = false;
  match.EmitFlow(EventKind::GameOver);
  records.Enter(store, match.score.points, match.score.moves, seconds);
}

}  // namespace spindle::play
