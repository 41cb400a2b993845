#include "game/play/bot.h"

#include <algorithm>

namespace spindle {

const rules::Sphere* SphereUnder(const rules::Board& board, int row, int col) {
  for (rules::SphereId id : board.Tower(col))
    if (const rules::Sphere* s = board.Get(id); s->row == row && s->col == col && !s->removing) return s;
  return nullptr;
}

RulesCourse::RulesCourse(uint64_t seed, const std::vector<Level>& levels, const CourseShape& shape)
    : random_(seed), play_(shape.towers, shape.rows, random_, shape.timing) {
  play_.store = &store_;
  play_.match.recorded = 0;
  play_.match.levels = levels;
  play_.levelsLoaded = true;
}

bool RulesCourse::Swipe(int row, int col, const std::string& dir) {
  rules::SwipeAxis axis = rules::SwipeAxis::None;
  rules::SwipeDirection direction = rules::SwipeDirection::Right;
  if (!rules::ParseDirection(dir, axis, direction)) return false;
  // The press picks the sphere under the finger; the release, frames later, swipes it.
  rules::SphereId picked = rules::kNoSphere;
  Frame([&] {
    if (!play_.inputOpen) return;
    const rules::Sphere* s = SphereUnder(play_.match.board, row, col);
    picked = s ? s->id : rules::kNoSphere;
  });
  for (int i = 0; i < kDragFrames; ++i) Frame();
  Frame([&] {
    if (play_.Released() && picked != rules::kNoSphere) play_.match.Swipe(picked, axis, direction);
  });
  return true;
}

// A frame with no input in which nothing is due, after one in which nothing ran, would change
// nothing but the countdown: only that runs.
void RulesCourse::Frame() {
  // The rules' own clock is the one this course keeps: nothing else sets it here.
  play_.match.agenda.clock.Advance(dt_);
  if (quiet_ && !outlook_.AnythingDue(play_.match.agenda)) return play_.countdown.Tick(dt_);
  Run();
}

template <class Input>
void RulesCourse::Frame(Input input) {
  play_.match.agenda.clock.Advance(dt_);
  input();
  Run();
}

void RulesCourse::Run() {
  play_.EarlyFrame(random_, play_.AtRest());
  quiet_ = !play_.LateFrame();
  play_.EndFrame();
  if (quiet_) outlook_ = play_.match.agenda.LookAhead();  // the quiet frames change nothing of it
}

bool StartOn(Course& course, int index, std::string& why) {
  play::PlayState& play = course.play();
  if (play.RefuseLevelChange(index)) {
    why = "level " + std::to_string(index + 1) + " cannot be started";
    return false;
  }
  play.SetLevel(index);
  play.StartLevelChange();
  // The fade, the new board and the countdown's start: about four seconds of game time.
  const int limit = static_cast<int>(20.0f / course.dt());
  for (int i = 0; i < limit; ++i) {
    if (play.TakesMove()) return true;
    course.Step();
  }
  why = "input did not open after the level change";
  return false;
}

Rest WaitOn(Course& course, int maxFrames) {
  const play::PlayState& play = course.play();
  for (int i = 0; i <= maxFrames; ++i) {
    if (play.match.turn.decided) return Rest::Decided;
    if (play.TakesMove()) return Rest::Open;
    if (i < maxFrames) course.Step();
  }
  return Rest::Stuck;
}

std::optional<BotKind> ParseBotKind(const std::string& name) {
  for (BotKind kind : {BotKind::Random, BotKind::Greedy, BotKind::Player})
    if (name == BotName(kind)) return kind;
  return std::nullopt;
}

const char* BotName(BotKind kind) {
  return kind == BotKind::Random ? "random" : kind == BotKind::Greedy ? "greedy" : "player";
}

std::vector<WinCondition> Goals(const rules::Match& match) {
  const Level* level = match.SetUpLevel() ? match.SetUpLevel() : match.CurrentLevel();
  return level ? level->WinConditions : std::vector<WinCondition>{};
}

int GoalProgress(const rules::Match& match, const rules::SwapResult& result,
                 const std::vector<WinCondition>& goals) {
  int progress = 0;
  for (const WinCondition& c : goals) {
    const int open = c.Need - c.Done;
    if (open <= 0) continue;
    int made = 0;
    rules::OverlayKind kind = rules::OverlayKind::Ice;
    if (!c.Ball.empty() && c.Cell.empty())
      made = result.ClearedOf(match.board.tags.Find(c.Ball));
    else if (c.Ball.empty() && rules::OverlayNamed(c.Cell, kind))
      made = result.BrokenOf(kind);
    progress += std::min(open, made);
  }
  return progress;
}

std::optional<rules::Move> BotPlayer::Choose(const rules::Match& match, rules::MoveFinder& finder,
                                             const std::vector<WinCondition>& goals,
                                             const std::vector<rules::Move>& refused) {
  std::vector<rules::Move> swaps = finder.AllSwaps(match);
  swaps.erase(std::remove_if(swaps.begin(), swaps.end(),
                             [&](const rules::Move& m) {
                               return std::any_of(refused.begin(), refused.end(), [&](const rules::Move& r) {
                                 return r.row == m.row && r.col == m.col && r.dir == m.dir;
                               });
                             }),
              swaps.end());
  if (swaps.empty()) return std::nullopt;
  if (kind_ == BotKind::Player) return ChooseAsPlayer(match, swaps, goals);
  std::vector<const rules::Move*> pool;
  if (kind_ == BotKind::Random) {
    for (const rules::Move& m : swaps)
      if (m.result.Clears()) pool.push_back(&m);
    if (pool.empty())
      for (const rules::Move& m : swaps) pool.push_back(&m);
  } else {
    // Goal progress first, then specials made, then points; a swap that clears nothing never
    // beats one that clears something.
    auto score = [&](const rules::Move& m) {
      if (!m.result.Clears()) return std::tuple(false, 0, 0, 0);  // its result is all noughts
      return std::tuple(true, GoalProgress(match, m.result, goals), m.result.specialsMade(), m.result.points);
    };
    auto best = score(swaps.front());
    for (const rules::Move& m : swaps) {
      const auto s = score(m);
      if (s > best) {
        best = s;
        pool.clear();
      }
      if (s == best) pool.push_back(&m);
    }
  }
  return *pool[static_cast<size_t>(random_.Range(static_cast<int>(pool.size())))];
}

bool BotPlayer::Sees(const rules::Board& board, const rules::Move& m, int view) const {
  const int towers = board.towers();
  int toRow = 0, toCol = 0;
  if (towers <= 0 || !rules::SwipeTarget(towers, board.rows(), m.row, m.col, m.dir, toRow, toCol))
    return false;
  auto near = [&](int col) {
    const int d = ((col - view) % towers + towers) % towers;
    return std::min(d, towers - d) <= habits_.facingReach;
  };
  return near(m.col) && near(toCol);
}

std::optional<rules::Move> BotPlayer::ChooseAsPlayer(const rules::Match& match,
                                                     const std::vector<rules::Move>& swaps,
                                                     const std::vector<WinCondition>& goals) {
  const int towers = std::max(1, match.board.towers());
  auto worth = [&](const rules::Move& m) {
    return GoalProgress(match, m.result, goals) + habits_.lineClearerWorth * m.result.lineClearersMade +
           habits_.colorBombWorth * m.result.colorBombsMade;
  };
  // The best swaps in view: the most worth, then the most points; empty when none there clears.
  auto bestInView = [&](int view, int& bestWorth) {
    std::vector<const rules::Move*> pool;
    std::pair<int, int> best{-1, -1};
    for (const rules::Move& m : swaps) {
      if (!m.result.Clears() || !Sees(match.board, m, view)) continue;
      const std::pair<int, int> s{worth(m), m.result.points};
      if (s > best) {
        best = s;
        pool.clear();
      }
      if (s == best) pool.push_back(&m);
    }
    bestWorth = best.first;
    return pool;
  };
  auto draw = [&](const std::vector<const rules::Move*>& pool) {
    return *pool[static_cast<size_t>(random_.Range(static_cast<int>(pool.size())))];
  };
  if (random_.Range(100) < habits_.slipsPerHundred) {
    std::vector<const rules::Move*> slips;
    for (const rules::Move& m : swaps)
      if (!m.result.Clears() && Sees(match.board, m, view_)) slips.push_back(&m);
    if (!slips.empty()) return draw(slips);
  }
  int bestWorth = -1;
  std::vector<const rules::Move*> pool = bestInView(view_, bestWorth);
  if (bestWorth <= 0) {
    // Nothing worth playing in view: one turn of the view, either way, and a look there.
    const int turn = std::clamp(habits_.turnTowers, 1, towers);
    const int step = random_.Range(2) ? turn : -turn;
    const int turned = ((view_ + step) % towers + towers) % towers;
    int turnedWorth = -1;
    std::vector<const rules::Move*> there = bestInView(turned, turnedWorth);
    if (turnedWorth > bestWorth || pool.empty()) {
      view_ = turned;
      pool = std::move(there);
      bestWorth = turnedWorth;
    }
    // No line on either side: it keeps turning until it finds one.
    for (int k = 2; pool.empty() && k * turn < towers + turn; ++k) {
      view_ = ((view_ + step) % towers + towers) % towers;
      pool = bestInView(view_, bestWorth);
    }
  }
  if (pool.empty()) {
    // No line anywhere: any swap in view (or anywhere), as a person would try one.
    for (const rules::Move& m : swaps)
      if (Sees(match.board, m, view_)) pool.push_back(&m);
    if (pool.empty())
      for (const rules::Move& m : swaps) pool.push_back(&m);
  }
  return draw(pool);
}

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t PlaySeed(uint64_t seed, int level, int play) {
  return SplitMix(SplitMix(seed) ^
                  SplitMix(static_cast<uint64_t>(level) << 32 ^ static_cast<uint32_t>(play)));
}

PlayResult PlayOn(Course& course, int level, BotKind kind, uint64_t seed, double (*seconds)()) {
  const double start = seconds ? seconds() : 0.0;
  PlayResult result;
  course.Step();  // the first frame loads the level file
  play::PlayState& play = course.play();
  if (StartOn(course, level, result.error)) {
    BotPlayer bot(kind, SplitMix(seed ^ 0x5EEDB07ull));
    // A turn longer than a minute of game time has not come to rest.
    const int turnLimit = static_cast<int>(60.0f / course.dt());
    // Swipes the game did not take on this board (a player tries another one).
    std::vector<rules::Move> refused;
    for (;;) {
      if (play.match.turn.decided) break;
      const double choosing = seconds ? seconds() : 0.0;
      const std::optional<rules::Move> move = bot.Choose(play.match, play.finder, Goals(play.match), refused);
      if (seconds) result.choiceSeconds += seconds() - choosing;
      if (!move) {
        result.error = refused.empty() ? "no swap is possible on this board"
                                       : "the game took none of the swaps this board allows";
        break;
      }
      const int before = play.match.score.moves;
      if (!course.Swipe(move->row, move->col, move->dir)) {
        result.error = "the sphere at row " + std::to_string(move->row) + ", col " +
                       std::to_string(move->col) + " could not be reached";
        break;
      }
      result.swaps.push_back(*move);
      const Rest rest = WaitOn(course, turnLimit);
      if (rest == Rest::Stuck) {
        result.error = "a turn did not come to rest within a minute";
        break;
      }
      course.Forget();
      if (rest == Rest::Open && play.match.score.moves == before)
        refused.push_back(*move);
      else
        refused.clear();
    }
  }
  result.won = play.match.turn.decided && !play.match.FirstOpenGoal();
  result.moves = play.match.score.moves;
  result.score = play.match.score.points;
  result.starsScore = StarsScore(play.match.score.points, play.match.MovesLeft());
  for (const WinCondition& c : Goals(play.match)) result.goals.emplace_back(c.Done, c.Need);
  result.frames = course.frame();
  if (seconds) result.totalSeconds = seconds() - start;
  return result;
}

}  // namespace spindle
