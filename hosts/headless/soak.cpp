#include "hosts/headless/soak.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>

#include "game/control/board_controller.h"
#include "game/view/board_view.h"
#include "game/view/interstitial.h"
#include "game/view/level_select.h"
#include "game/view/looks.h"
#include "game/view/screens.h"
#include "hosts/headless/bot.h"
#include "hosts/headless/driver_support.h"
#include "hosts/headless/headless_game.h"
#include "platform/components.h"

// AddressSanitizer keeps its own heap; it says how much of it is live.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace spindle {

namespace {

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::string CellName(int row, int col) {
  return "row " + std::to_string(row) + ", col " + std::to_string(col);
}

const char* EffectName(rules::SwapResult::Effect e) {
  using Effect = rules::SwapResult::Effect;
  switch (e) {
    case Effect::Lines:
      return "lines";
    case Effect::ColorBomb:
      return "a colour bomb";
    case Effect::ClearAll:
      return "two colour bombs";
    case Effect::ThreeLines:
      return "two line clearers";
    case Effect::None:
      break;
  }
  return "no line";
}

size_t MedianOf(std::vector<size_t> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

/// One session of one level file: a returning player (every level unlocked) who plays on.
class Session {
 public:
  Session(const SoakOptions& options, const std::string& levelFile, uint64_t seed, SoakReport& report)
      : options_(options), file_(levelFile), seed_(seed), report_(report) {
    auto settings = std::make_shared<MemorySettingsStore>();
    HeadlessOptions o;
    o.seed = seed;
    o.levelsFile = levelFile;
    game_ = std::make_unique<HeadlessGame>(o, settings);
    game_->world().log.sink = [this](const LogLine& line) {
      // A replay soon after another finds no advertisement ready (the house ads show one every
      // three minutes of play at most): the game says so and goes on, as it should.
      if (line.level == LogLine::Level::Error && errorLine_.empty() && line.text != kAdNotReadyLine)
        errorLine_ = line.text;
    };
    game_->Step();  // the level file loads
    levelCount_ = game_->play().levelCount();
    for (int i = 0; i < levelCount_; ++i)
      settings->SetInt("LevelState_" + std::to_string(i), static_cast<int>(play::LevelState::Unlocked));
  }

  /// Plays until the last level of the file is won, the turns run out or a rule breaks.
  void Play() {
    if (levelCount_ == 0) return Fail("the level file " + file_ + " has no level to play");
    if (!Choose(0)) return;
    play::PlayState& play = game_->play();
    while (report_.turns < options_.turns && report_.fault.empty()) {
      turnCounted_ = false;
      if (!game_->controller()) return Fail("the board went away");
      const std::optional<rules::Move> move =
          bot_->Choose(play.match, play.finder, Goals(play.match), refused_);
      if (!move) return Fail("no swap that the game takes is left on the board");
      const int before = play.match.score.moves;
      if (!hand_->Swipe(move->row, move->col, move->dir))
        return Fail("the sphere at " + CellName(move->row, move->col) +
                    " cannot be brought under the finger");
      const Rest rest = WaitForRest(*game_, static_cast<int>(60.0f / game_->options().dt));
      ++report_.turns;
      turnCounted_ = true;
      report_.memoryLast = LiveHeapBytes();
      samples_.push_back(report_.memoryLast);
      if (options_.onTurn) options_.onTurn(report_.turns);
      if (rest == Rest::Stuck) return Fail("the turn did not come to rest within a minute of game time");
      const BoardController* board = game_->controller();
      if (!board) return Fail("the board went away");
      if (rest == Rest::Open && play.match.score.moves == before) {
        ++report_.refusedSwipes;
        refused_.push_back(*move);
      } else {
        refused_.clear();
      }
      lastMove_ = "the swap of " + CellName(move->row, move->col) + " " + move->dir + " (" +
                  EffectName(move->result.effect) + ")";
      if (!CheckTurn(*board, rest)) return;
      if (rest == Rest::Decided && !MoveOn(*move)) return;
      if (finished_) return;
    }
  }

  const std::vector<size_t>& samples() const { return samples_; }
  int64_t frames() const { return game_->world().frame(); }

 private:
  void Fail(const std::string& why) {
    if (!report_.fault.empty()) return;
    report_.fault = lastMove_.empty() ? why : why + ", after " + lastMove_;
    // A fault before this turn was counted came in the turn after the last one counted.
    report_.faultTurn = report_.turns + (turnCounted_ ? 0 : 1);
    report_.faultLevelFile = file_;
    report_.faultLevel = level_;
    report_.faultBot = bot_ ? BotName(bot_->kind()) : "";
  }

  /// The rules a turn at rest must keep.
  bool CheckTurn(const BoardController& board, Rest rest) {
    game_->world().log.Take();  // read through the sink; keep the buffer from growing
    if (!errorLine_.empty()) {
      Fail("an error line was logged: " + errorLine_);
      return false;
    }
    const rules::Match& match = board.play->match;
    const Level* level = match.CurrentLevel();
    if (level && match.score.moves > level->MaxMoves) {
      Fail("moveCount " + std::to_string(match.score.moves) + " passed the allowance of " +
           std::to_string(level->MaxMoves));
      return false;
    }
    if (match.score.points < points_) {
      Fail("points fell within the level, from " + std::to_string(points_) + " to " +
           std::to_string(match.score.points));
      return false;
    }
    points_ = match.score.points;
    // A decided level keeps its board as the last clearing left it; an open one must be whole.
    if (rest == Rest::Open) {
      const std::string fault = BoardFault(board);
      if (!fault.empty()) {
        Fail(fault);
        return false;
      }
    }
    return true;
  }

  /// After a decision: no move may be taken any more; then on to the next game as a player goes.
  bool MoveOn(const rules::Move& last) {
    play::PlayState& play = game_->play();
    const bool won = play.match.turn.decided && !play.match.FirstOpenGoal();
    ++(won ? report_.wins : report_.losses);
    const int moves = play.match.score.moves;
    hand_->Swipe(last.row, last.col, last.dir);
    game_->Advance(static_cast<int>(0.5f / game_->options().dt));
    BoardController* board = game_->controller();
    if (!board || !board->screens) {
      Fail("the board went away after the level was decided");
      return false;
    }
    if (play.match.score.moves != moves) {
      Fail("a move was taken after the level was decided (moveCount " + std::to_string(moves) + " became " +
           std::to_string(play.match.score.moves) + ")");
      return false;
    }
    game_->Advance(static_cast<int>(1.0f / game_->options().dt));  // the game-over screen comes up
    if (won && level_ + 1 >= levelCount_) {
      finished_ = true;
      return true;
    }
    if (won) {
      board->screens->NextLevel();
      return Opened(level_ + 1);
    }
    if (!replayed_) {
      // One more go at a lost level, through the replay button (and its advertisement).
      replayed_ = true;
      board->screens->PlayAgain();
      return Opened(level_);
    }
    // Then the player picks the next level, or the first again after the last.
    board->screens->HomeButton();
    game_->Step();  // the level select comes up and lays out its buttons
    return Choose((level_ + 1) % levelCount_);
  }

  /// Picks a level on the level select, as a tap on its button does.
  bool Choose(int index) {
    BoardController* board = game_->controller();
    if (!board || !board->screens) {
      Fail("no board to start a level on");
      return false;
    }
    board->screens->PlayButton();
    game_->Step();
    LevelSelect* list = driver::LevelListOf(board);
    GameObject* button = list ? list->TurnToLevelButton(index) : nullptr;
    Button* b = button ? button->GetComponent<Button>() : nullptr;
    if (!b || !b->Click()) {
      Fail("the button of level " + std::to_string(index + 1) + " could not be tapped");
      return false;
    }
    replayed_ = false;
    return Opened(index);
  }

  /// Waits for the level change to open input on level `index`, with a fresh bot for it.
  bool Opened(int index) {
    level_ = index;
    ++report_.levelsStarted;
    const int limit = static_cast<int>(20.0f / game_->options().dt);
    const play::PlayState& play = game_->play();
    for (int i = 0; i < limit; ++i) {
      if (play.TakesMove() && play.level() == index) {
        points_ = play.match.score.points;
        const BotKind kind = attempts_++ % 2 == 0 ? BotKind::Greedy : BotKind::Random;
        bot_.emplace(kind, Mix(seed_ ^ static_cast<uint64_t>(attempts_)));
        hand_.emplace(*game_);
        refused_.clear();
        return true;
      }
      game_->Step();
    }
    Fail("input did not open after starting level " + std::to_string(index + 1));
    return false;
  }

  const SoakOptions& options_;
  std::string file_;
  uint64_t seed_;
  SoakReport& report_;
  std::unique_ptr<HeadlessGame> game_;
  std::optional<BotPlayer> bot_;
  std::optional<BotHand> hand_;
  std::vector<rules::Move> refused_;
  std::vector<size_t> samples_;
  std::string errorLine_;
  std::string lastMove_;
  int levelCount_ = 0;
  int level_ = -1;
  int attempts_ = 0;
  int points_ = 0;
  bool replayed_ = false;
  bool finished_ = false;
  bool turnCounted_ = false;  ///< the turn under way has been counted in the report
};

}  // namespace

std::string BoardFault(const BoardController& board) {
  const BoardView* view = board.view.Get();
  if (!view || !board.play) return "the board has no view";
  const rules::Board& model = board.play->match.board;
  for (int c = 0; c < model.towers(); ++c) {
    const GameObject* tower = view->Tower(c);
    if (!tower) return "tower " + std::to_string(c) + " is missing";
    const std::vector<rules::SphereId>& list = model.Tower(c);
    if (static_cast<int>(list.size()) != tower->childCount())
      return "tower " + std::to_string(c) + " shows " + std::to_string(tower->childCount()) +
             " spheres, the rules hold " + std::to_string(list.size());
    std::vector<int> seen(static_cast<size_t>(model.rows()), 0);
    int spheres = 0;
    for (int i = 0; i < tower->childCount(); ++i) {
      const GameObject* child = tower->GetChild(i);
      const std::string where = "the sphere at child " + std::to_string(i) + " of tower " + std::to_string(c);
      if (view->SphereOf(child) != list[static_cast<size_t>(i)])
        return where + " is not the rules' sphere there";
      const rules::Sphere* s = model.Get(list[static_cast<size_t>(i)]);
      if (s->removing) continue;
      ++spheres;
      if (child->tag != model.tags.Text(s->tag))
        return where + " shows " + child->tag + ", the rules say " + model.tags.Text(s->tag);
      if (s->col != c) return where + " has col " + std::to_string(s->col);
      if (s->row != i)
        return where + " has row " + std::to_string(s->row) + " (child order is not row order)";
      if (s->row < 0 || s->row >= model.rows()) return where + " has a row outside the board";
      if (seen[static_cast<size_t>(s->row)]++) return "two spheres share " + CellName(s->row, c);
      const glm::vec3 at = child->localPosition;
      if (glm::length(at - SlotPosition(s->row)) > 1e-3f)
        return where + " stands at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
               std::to_string(at.z) + "), off its slot";
    }
    if (spheres != model.rows())
      return "tower " + std::to_string(c) + " holds " + std::to_string(spheres) + " spheres, not " +
             std::to_string(model.rows());
  }
  return "";
}

size_t LiveHeapBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

bool MemoryGrows(const std::vector<size_t>& samples, size_t slack) {
  const size_t n = samples.size();
  if (n < 8) return false;
  const auto quarter = [&](size_t q) {
    return MedianOf(std::vector<size_t>(samples.begin() + static_cast<long>(n * q / 4),
                                        samples.begin() + static_cast<long>(n * (q + 1) / 4)));
  };
  return quarter(3) > quarter(1) + slack;
}

SoakReport RunSoak(const SoakOptions& options) {
  SoakReport report;
  report.memoryFirst = LiveHeapBytes();
  std::vector<size_t> samples;
  for (size_t round = 0; report.turns < options.turns && report.fault.empty() && !options.levelFiles.empty();
       ++round) {
    const std::string& file = options.levelFiles[round % options.levelFiles.size()];
    const int before = report.turns;
    int64_t frames = 0;
    {
      Session session(options, file, Mix(options.seed ^ Mix(round)), report);
      session.Play();
      samples.insert(samples.end(), session.samples().begin(), session.samples().end());
      frames = session.frames();
    }
    report.frames += frames;
    if (report.fault.empty() && report.turns == before) {
      report.fault = "the level file " + file + " gave no turn to play";
      report.faultTurn = report.turns + 1;
      report.faultLevelFile = file;
    }
  }
  if (!samples.empty()) report.memoryMiddle = samples[samples.size() / 2];
  // Live memory may wander with the level on the board, but must not climb over the run.
  const size_t slack = std::max<size_t>(1 << 20, report.memoryMiddle / 10);
  if (report.fault.empty() && MemoryGrows(samples, slack)) {
    report.fault = "memory grew over the last half of the run, from about " +
                   std::to_string(samples[samples.size() / 4]) + " to " + std::to_string(samples.back()) +
                   " live bytes";
    report.faultTurn = report.turns;
  }
  return report;
}

}  // namespace spindle
