// Frame cost of the game scene: one idle frame of a standing board (CPU time, and the
// heap allocations made inside it: the goal is none), a frame with the draw side's look at it
// (the scene gathered and compared with the frame on screen: no allocation either where it
// finds nothing changed), and building a new board until every sphere rests in its slot (the
// frames' work only).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "game/control/board_controller.h"
#include "game/play/play_state.h"
#include "game/view/looks.h"
#include "hosts/common/game_runner.h"
#include "hosts/headless/driver.h"
#include "platform/engine.h"
#include "platform/services.h"
#include "render/draw_list.h"
#include "render/font_atlas.h"

// ---- heap allocation counter ----

namespace {
bool g_counting = false;
size_t g_allocations = 0;

void* Allocate(std::size_t n) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

/// Counts the allocations made while it lives.
struct CountAllocations {
  CountAllocations() { g_counting = true; }
  ~CountAllocations() { g_counting = false; }
};
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace spindle {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Two small levels: plain colours, then one with preset balls and overlays.
const char* const kLevels = R"([
  {"LevelNumber": 1, "Colors": ["Red", "Blue", "Green", "Yellow"], "MaxMoves": 20, "Balls": [],
   "WinConditions": [{"Ball": "Red", "Cell": "", "Need": 10}]},
  {"LevelNumber": 2, "Colors": ["Red", "Blue", "Green", "Yellow", "Purple"], "MaxMoves": 15,
   "Balls": [{"Coordinates": "0,0", "Type": "Blue", "isEnhanced": false, "Cell": "Glass"},
             {"Coordinates": "1,2", "Type": "Red", "isEnhanced": true, "Enhanced": {"isHorizontal": true}},
             {"Coordinates": "4,5", "Type": "Green", "isEnhanced": false, "Cell": "Trap"}],
   "WinConditions": [{"Ball": "", "Cell": "Glass", "Need": 1}]}
])";

/// A launch of the game on in-memory services, run as every host runs it.
class Game {
 public:
  Game() {
    auto resources = std::make_shared<MemoryResources>();
    resources->texts["LevelsData"] = kLevels;
    RunnerServices services;
    services.resources = resources;
    RunnerOptions options;
    options.seed = 7;
    runner_ = std::make_unique<GameRunner>(options, std::move(services));
    world_ = &runner_->world();
    Frame();  // first activation: the level file loads
  }
  World& world() { return *world_; }
  play::PlayState& play() { return runner_->play(); }
  /// One frame in which the player does nothing.
  void Frame() { runner_->Frame(kDt, idle_); }
  BoardController* controller() { return runner_->controller(); }

  /// The rules' board is at rest and every sphere of the scene rests in its row's slot.
  bool BoardStands() {
    BoardController* c = controller();
    const rules::Match& match = play().match;
    if (!c || !match.BoardSettled()) return false;
    for (int col = 0; col < match.board.towers(); ++col)
      for (int r = 0; r < match.board.rows(); ++r) {
        const GameObject* sphere = c->SphereInRow(col, r);
        if (!sphere || sphere->destroyPending() ||
            glm::length(sphere->localPosition - SlotPosition(r)) > 1e-3f)
          return false;
      }
    return true;
  }

  /// Steps until the board stands (and `also` holds), at most `limit` seconds of game time.
  template <class Also>
  bool AdvanceUntilStanding(double limit, Also also) {
    const double end = world_->time() + limit;
    while (world_->time() < end) {
      if (BoardStands() && also()) return true;
      Frame();
    }
    return false;
  }
  void Advance(double seconds) {
    const double end = world_->time() + seconds;
    while (world_->time() < end) Frame();
  }

 private:
  std::unique_ptr<GameRunner> runner_;
  World* world_ = nullptr;
  const InputState idle_;
};

/// One frame of a standing board while the player does nothing: the countdown runs,
/// decorations spin, the camera waits for a drag.
void BM_IdleFrame(benchmark::State& state) {
  Game g;
  bool stands = false;
  if (g.controller()) {
    g.play().SetLevel(0);
    g.play().StartLevelChange();
    stands = g.AdvanceUntilStanding(20.0, [&] { return g.play().inputOpen; });
    g.Advance(1.0);  // let any effect of the reveal end
    stands = stands && g.BoardStands();
  }
  if (!stands) state.SetLabel("the board did not stand up (game code not built yet?)");
  g.world().log.Take();

  g_allocations = 0;
  for (auto _ : state) {
    CountAllocations counting;
    g.Frame();
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(g_allocations), benchmark::Counter::kAvgIterations);
  state.counters["board_stands"] = stands ? 1 : 0;
}
BENCHMARK(BM_IdleFrame);

/// What the renderer does first every frame, with the frame: the scene gathered into its lists
/// (texts from the layout cache) and compared with the frame on screen. Level 1 at rest while
/// the player does nothing (the decoration's spin changes every frame), and paused (nothing
/// changes). A frame that looks as the one on screen (goal: no allocation) is counted apart
/// from one that changed (the countdown's text, laid out afresh once a second).
void BM_DrawSidesLook(benchmark::State& state) {
  const bool paused = state.range(0) == 1;
  std::ifstream in(SPINDLE_FONT_TTF, std::ios::binary);
  const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const auto font = render::BakeGameFontAtlas(ttf, &error);
  if (!font) {
    state.SkipWithError(("no font: " + error).c_str());
    return;
  }
  // Level 1 as a player opens it (Play, then its button), the home screen gone.
  Driver driver(HeadlessOptions{});
  for (const nlohmann::json& c : {nlohmann::json{{"cmd", "advance"}, {"frames", 2}},
                                  nlohmann::json{{"cmd", "tap"}, {"name", "PlayButton"}},
                                  nlohmann::json{{"cmd", "advance"}, {"seconds", 0.5}},
                                  nlohmann::json{{"cmd", "tap_level"}, {"index", 0}},
                                  nlohmann::json{{"cmd", "advance"}, {"seconds", 6}},
                                  paused ? nlohmann::json{{"cmd", "tap"}, {"name", "PauseButton"}}
                                         : nlohmann::json{{"cmd", "advance"}, {"frames", 1}}})
    if (driver.Command(c).contains("error")) {
      state.SkipWithError(("the level did not open: " + c.dump()).c_str());
      return;
    }
  HeadlessGame& game = driver.game();
  game.world().log.Take();
  render::DrawListCache cache;
  render::FrameDrawList lists[2];
  int drawn = 0;
  double changed = 0, unchanged = 0, changedAllocations = 0, unchangedAllocations = 0;
  const auto look = [&] {
    game.Step();
    render::BuildDrawList(game.world(), &*font, lists[1 - drawn], &cache);
    if (!render::MustDraw(lists[drawn], lists[1 - drawn])) return false;
    drawn = 1 - drawn;
    return true;
  };
  for (int i = 0; i < 120; ++i) look();  // the lists grown to the scene's size
  for (auto _ : state) {
    g_allocations = 0;
    bool drew = false;
    {
      CountAllocations counting;
      drew = look();
    }
    (drew ? changed : unchanged) += 1;
    (drew ? changedAllocations : unchangedAllocations) += static_cast<double>(g_allocations);
  }
  state.counters["allocs_unchanged_frame"] = unchanged > 0 ? unchangedAllocations / unchanged : 0;
  state.counters["allocs_changed_frame"] = changed > 0 ? changedAllocations / changed : 0;
  state.counters["changed_share"] = changed / std::max(1.0, changed + unchanged);
}
BENCHMARK(BM_DrawSidesLook)->ArgName("paused")->Arg(0)->Arg(1);

/// A new board on an empty one until every sphere rests in its slot. The waits are
/// game time: only the CPU work of the frames is timed.
void BM_CreateNewGrid(benchmark::State& state) {
  Game g;
  g.play().SetLevel(static_cast<int>(state.range(0)));
  if (!g.controller()) {
    state.SkipWithError("no board in the scene");
    return;
  }
  rules::Match& match = g.play().match;
  double frames = 0;
  int stood = 0, runs = 0;
  for (auto _ : state) {
    match.ClearGrid();
    g.Frame();  // the old spheres go at the end of this frame
    g.world().log.Take();

    std::chrono::steady_clock::duration busy{};
    auto timed = [&](auto&& work) {
      const auto t0 = std::chrono::steady_clock::now();
      work();
      busy += std::chrono::steady_clock::now() - t0;
    };
    timed([&] { match.StartNewBoard(); });
    const double end = g.world().time() + 10.0;
    bool stands = false;
    while (g.world().time() < end) {
      timed([&] { g.Frame(); });
      ++frames;
      if ((stands = g.BoardStands())) break;
    }
    stood += stands;
    ++runs;
    state.SetIterationTime(std::chrono::duration<double>(busy).count());
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  state.counters["board_stands"] = runs ? static_cast<double>(stood) / runs : 0.0;
}
BENCHMARK(BM_CreateNewGrid)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spindle
