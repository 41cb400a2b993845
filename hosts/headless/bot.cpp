#include "hosts/headless/bot.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "game/board/board_tags_of.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/presentation/camera_orbit.h"
#include "hosts/headless/headless_game.h"
#include "platform/components.h"

namespace spindle {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

GameObject* SphereAt(const SwipeMatch& board, int row, int col) {
  GameObject* tower = board.Tower(col);
  if (!tower) return nullptr;
  for (int i = 0; i < tower->childCount(); ++i) {
    GameObject* child = tower->GetChild(i);
    const auto* s = child->GetComponent<SphereScript>();
    if (s && s->row == row && s->col == col && !child->destroyPending()) return child;
  }
  return nullptr;
}

/// The level's win conditions as they stand (Done counted so far).
std::vector<WinCondition> Conditions(const SwipeMatch& board) {
  const LoadJsonData* data = board.levelData.Get();
  const Level* level = data && data->thisLevelRecord() ? data->thisLevelRecord() : board.CurrentLevel();
  return level ? level->WinConditions : std::vector<WinCondition>{};
}

}  // namespace

std::optional<BotKind> ParseBotKind(const std::string& name) {
  if (name == "random") return BotKind::Random;
  if (name == "greedy") return BotKind::Greedy;
  return std::nullopt;
}

const char* BotName(BotKind kind) { return kind == BotKind::Random ? "random" : "greedy"; }

int GoalProgress(const BoardTags& board, const SwapResult& result,
                 const std::vector<WinCondition>& conditions) {
  int progress = 0;
  for (const WinCondition& c : conditions) {
    const int open = c.Need - c.Done;
    if (open <= 0) continue;
    int made = 0;
    if (!c.Ball.empty() && c.Cell.empty())
      made = result.ClearedOf(board, c.Ball);
    else if (c.Ball.empty() && c.Cell == "Glass")
      made = result.iceBroken;
    else if (c.Ball.empty() && c.Cell == "Trap")
      made = result.trapsBroken;
    progress += std::min(open, made);
  }
  return progress;
}

std::optional<Move> BotPlayer::Choose(const BoardTags& board, const std::vector<WinCondition>& conditions,
                                      const std::vector<Move>& refused) {
  std::vector<Move> swaps = AllSwaps(board);
  swaps.erase(std::remove_if(swaps.begin(), swaps.end(),
                             [&](const Move& m) {
                               return std::any_of(refused.begin(), refused.end(), [&](const Move& r) {
                                 return r.row == m.row && r.col == m.col && r.dir == m.dir;
                               });
                             }),
              swaps.end());
  if (swaps.empty()) return std::nullopt;
  std::vector<const Move*> pool;
  if (kind_ == BotKind::Random) {
    for (const Move& m : swaps)
      if (m.result.Clears()) pool.push_back(&m);
    if (pool.empty())
      for (const Move& m : swaps) pool.push_back(&m);
  } else {
    // Goal progress first, then specials made, then points; a swap that clears nothing never
    // beats one that clears something.
    auto score = [&](const Move& m) {
      return std::tuple(m.result.Clears(), GoalProgress(board, m.result, conditions), m.result.specialsMade(),
                        m.result.points);
    };
    auto best = score(swaps.front());
    for (const Move& m : swaps) {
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

std::optional<glm::vec2> SwipeVector(const std::string& dir, float pixels) {
  if (dir == "left") return glm::vec2{-pixels, 0.0f};
  if (dir == "right") return glm::vec2{pixels, 0.0f};
  if (dir == "up") return glm::vec2{0.0f, pixels};
  if (dir == "down") return glm::vec2{0.0f, -pixels};
  return std::nullopt;
}

void BotHand::Frame(glm::vec2 pointer, bool down, bool held, bool up, glm::vec2 delta) {
  InputState& in = game_.world().input();
  in.pointer = pointer;
  in.buttonDown = down;
  in.buttonUp = up;
  in.buttonHeld = held;
  in.mouseX = delta.x;
  in.touches.clear();
  if (held || up) {
    const TouchPhase phase = down ? TouchPhase::Began : up ? TouchPhase::Ended : TouchPhase::Moved;
    in.touches.push_back(Touch{0, pointer, delta, phase});
  }
  game_.Step();
  // The finger is off the screen again between gestures.
  in.buttonHeld = false;
  in.touches.clear();
}

bool BotHand::Reachable(int row, int col, glm::vec2& screen) {
  const SwipeMatch* board = game_.board();
  World& world = game_.world();
  const Camera* cam = Camera::Main(world);
  GameObject* sphere = board ? SphereAt(*board, row, col) : nullptr;
  if (!cam || !sphere) return false;
  const glm::vec3 s = cam->WorldToScreenPoint(sphere->position());
  screen = {s.x, s.y};
  return board->IsTouchable(*sphere);
}

bool BotHand::Swipe(int row, int col, const std::string& dir) {
  SwipeMatch* board = game_.board();
  if (!board) return false;
  glm::vec2 from{0.0f};
  if (!Reachable(row, col, from)) {
    // Orbit the camera about the board's axis until it faces the sphere's tower.
    GameObject* cam = board->Cam.Get();
    const auto* orbit = cam ? cam->GetComponent<SwipeCameraController>() : nullptr;
    const GameObject* pivot = orbit ? orbit->target.Get() : nullptr;
    const GameObject* sphere = SphereAt(*board, row, col);
    if (!cam || !pivot || !sphere) return false;
    const glm::vec3 centre = pivot->position();
    const glm::vec3 toCam = cam->position() - centre, toSphere = sphere->position() - centre;
    const float turn = glm::degrees(std::atan2(toSphere.x, toSphere.z) - std::atan2(toCam.x, toCam.z));
    bool found = false;
    float turned = 0.0f;
    for (float tryTurn : {turn, -turn, turn + 15.0f, turn - 15.0f, -turn + 15.0f, -turn - 15.0f}) {
      cam->RotateAround(centre, {0.0f, 1.0f, 0.0f}, tryTurn - turned);
      turned = tryTurn;
      if (Reachable(row, col, from)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  const std::optional<glm::vec2> drag = SwipeVector(dir, std::max(80.0f, board->swipeThreshold * 1.6f));
  if (!drag) return false;
  const glm::vec2 d = *drag;
  constexpr int kDragFrames = 4;
  Frame(from, true, true, false, {0.0f, 0.0f});
  glm::vec2 at = from;
  for (int i = 1; i <= kDragFrames; ++i) {
    const glm::vec2 next = from + d * (static_cast<float>(i) / kDragFrames);
    Frame(next, false, true, false, next - at);
    at = next;
  }
  Frame(at, false, false, true, {0.0f, 0.0f});
  return true;
}

bool InputOpen(const SwipeMatch& board) {
  return board.gameState && !board.inProcess && !board.swapTurnOpen && !board.levelDecided &&
         !board.levelChanging;
}

SwipeMatch* LiveBoard(HeadlessGame& game, Ref<SwipeMatch>& cached) {
  if (SwipeMatch* board = cached.Get()) return board;
  SwipeMatch* board = game.board();  // a search of the whole scene: only when the scene changed
  cached = board;
  return board;
}

Rest WaitForRest(HeadlessGame& game, int maxFrames) {
  Ref<SwipeMatch> cached;
  for (int i = 0; i <= maxFrames; ++i) {
    const SwipeMatch* board = LiveBoard(game, cached);
    if (board && board->levelDecided) return Rest::Decided;
    if (board && InputOpen(*board)) return Rest::Open;
    if (i < maxFrames) game.Step();
  }
  return Rest::Stuck;
}

bool StartLevel(HeadlessGame& game, int index, std::string& why) {
  SwipeMatch* board = game.board();
  if (!board) {
    why = "no board in the scene";
    return false;
  }
  if (board->RefuseLevelChange(index)) {
    why = "level " + std::to_string(index + 1) + " cannot be started";
    return false;
  }
  LevelManager::level_id = index;
  board->Run(board->ShowFade());
  // The fade, the new board and the countdown's start: about four seconds of game time.
  const int limit = static_cast<int>(20.0f / game.options().dt);
  Ref<SwipeMatch> cached = board;
  for (int i = 0; i < limit; ++i) {
    board = LiveBoard(game, cached);
    if (board && InputOpen(*board)) return true;
    game.Step();
  }
  why = "input did not open after the level change";
  return false;
}

uint64_t PlaySeed(uint64_t seed, int level, int play) {
  return SplitMix(SplitMix(seed) ^
                  SplitMix(static_cast<uint64_t>(level) << 32 ^ static_cast<uint32_t>(play)));
}

PlayResult PlayLevel(const PlayOptions& options) {
  const Clock::time_point start = Clock::now();
  PlayResult result;
  HeadlessOptions o;
  o.seed = options.seed;
  o.levelsFile = options.levelsFile;
  HeadlessGame game(o, nullptr);
  game.Step();  // the first frame loads the level file
  if (StartLevel(game, options.level, result.error)) {
    BotPlayer bot(options.bot, SplitMix(options.seed ^ 0x5EEDB07ull));
    BotHand hand(game);
    // A turn longer than a minute of game time has not come to rest.
    const int turnLimit = static_cast<int>(60.0f / o.dt);
    // Swipes the game did not take on this board (a player tries another one).
    std::vector<Move> refused;
    for (;;) {
      SwipeMatch* board = game.board();
      if (!board) {
        result.error = "the board went away";
        break;
      }
      if (board->levelDecided) break;
      const Clock::time_point choosing = Clock::now();
      const BoardTags tags = ReadBoardTags(*board);
      const std::optional<Move> move = bot.Choose(tags, Conditions(*board), refused);
      result.choiceSeconds += Since(choosing);
      if (!move) {
        result.error = refused.empty() ? "no swap is possible on this board"
                                       : "the game took none of the swaps this board allows";
        break;
      }
      const int before = board->moveCount;
      if (!hand.Swipe(move->row, move->col, move->dir)) {
        result.error = "the sphere at row " + std::to_string(move->row) + ", col " +
                       std::to_string(move->col) + " could not be reached";
        break;
      }
      const Rest rest = WaitForRest(game, turnLimit);
      if (rest == Rest::Stuck) {
        result.error = "a turn did not come to rest within a minute";
        break;
      }
      game.world().log.Take();  // nobody reads it here; keep it from growing
      board = game.board();
      if (rest == Rest::Open && board && board->moveCount == before)
        refused.push_back(*move);
      else
        refused.clear();
    }
  }
  if (const SwipeMatch* board = game.board()) {
    result.won = board->levelDecided && !board->FirstOpenCondition();
    result.moves = board->moveCount;
    result.score = board->currentPoints;
    for (const WinCondition& c : Conditions(*board)) result.goals.emplace_back(c.Done, c.Need);
  }
  result.frames = game.world().frame();
  result.totalSeconds = Since(start);
  return result;
}

}  // namespace spindle
