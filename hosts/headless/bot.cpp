#include "hosts/headless/bot.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "game/control/board_controller.h"
#include "game/view/board_view.h"
#include "game/view/camera_orbit.h"
#include "hosts/headless/driver.h"
#include "hosts/headless/headless_game.h"
#include "platform/components.h"
#include "scene/scene_values.h"

namespace spindle {

namespace {

double SteadySeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

/// A whole game someone else launched, played on for a while.
class BorrowedCourse final : public Course {
 public:
  explicit BorrowedCourse(HeadlessGame& game) : game_(game), hand_(game) {}
  play::PlayState& play() override { return game_.play(); }
  void Step() override { game_.Step(); }
  int64_t frame() const override { return game_.world().frame(); }
  float dt() const override { return game_.options().dt; }
  bool Swipe(int row, int col, const std::string& dir) override { return hand_.Swipe(row, col, dir); }

 private:
  HeadlessGame& game_;
  BotHand hand_;
};

/// Through the whole game: its scene, its input path, its frames.
class GameCourse final : public Course {
 public:
  explicit GameCourse(const PlayOptions& o)
      : game_(Options(o), std::make_shared<MemorySettingsStore>(o.settings)), hand_(game_) {}
  play::PlayState& play() override { return game_.play(); }
  void Step() override { game_.Step(); }
  int64_t frame() const override { return game_.world().frame(); }
  float dt() const override { return game_.options().dt; }
  bool Swipe(int row, int col, const std::string& dir) override { return hand_.Swipe(row, col, dir); }
  void Forget() override { game_.world().log.Take(); }
  HeadlessGame& game() { return game_; }

 private:
  static HeadlessOptions Options(const PlayOptions& o) {
    HeadlessOptions h;
    h.seed = o.seed;
    h.levelsFile = o.levelsFile;
    h.levelsText = o.levelsText;
    return h;
  }
  HeadlessGame game_;
  BotHand hand_;
};

/// The levels of a level file's text as the game reads them, read once per text: a run plays a
/// few files thousands of times.
const std::vector<Level>& LevelsOf(const std::string& text) {
  static std::vector<std::pair<std::string, std::vector<Level>>> read;
  for (const auto& [known, levels] : read)
    if (known == text) return levels;
  const LevelFileReading reading = ReadLevelFile(text, BoardShape{scene::kRows, scene::kTowers});
  read.emplace_back(text, reading.levels.value_or(std::vector<Level>{}));
  return read.back().second;
}

}  // namespace

std::string LevelsTextOf(const PlayOptions& o) {
  if (o.levelsText) return *o.levelsText;
  HeadlessOptions h;
  h.levelsFile = o.levelsFile;
  const RunnerServices services = FileServices(nullptr)(h);
  return services.resources ? services.resources->LoadText("LevelsData").value_or("") : "";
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
  const BoardController* controller = game_.controller();
  const Camera* cam = Camera::Main(game_.world());
  const rules::Sphere* s = controller ? SphereUnder(game_.play().match.board, row, col) : nullptr;
  const GameObject* sphere = s && controller->view ? controller->view->ObjectOf(s->id) : nullptr;
  if (!cam || !sphere) return false;
  const glm::vec3 p = cam->WorldToScreenPoint(sphere->position());
  screen = {p.x, p.y};
  return controller->IsTouchable(*sphere);
}

bool BotHand::Swipe(int row, int col, const std::string& dir) {
  BoardController* controller = game_.controller();
  if (!controller) return false;
  glm::vec2 from{0.0f};
  if (!Reachable(row, col, from)) {
    // Orbit the camera about the board's axis until it faces the sphere's tower.
    GameObject* cam = controller->Cam.Get();
    const auto* orbit = cam ? cam->GetComponent<SwipeCameraController>() : nullptr;
    const GameObject* pivot = orbit ? orbit->target.Get() : nullptr;
    const rules::Sphere* s = SphereUnder(game_.play().match.board, row, col);
    const GameObject* sphere = s && controller->view ? controller->view->ObjectOf(s->id) : nullptr;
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
  const std::optional<glm::vec2> drag = SwipeVector(dir, std::max(80.0f, controller->swipeThreshold * 1.6f));
  if (!drag) return false;
  const glm::vec2 d = *drag;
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

bool StartLevel(HeadlessGame& game, int index, std::string& why) {
  BorrowedCourse course(game);
  return StartOn(course, index, why);
}

Rest WaitForRest(HeadlessGame& game, int maxFrames) {
  BorrowedCourse course(game);
  return WaitOn(course, maxFrames);
}

PlayResult PlayLevel(const PlayOptions& options) {
  const double start = SteadySeconds();
  std::unique_ptr<Course> course;
  if (options.way == Way::WholeGame) {
    course = std::make_unique<GameCourse>(options);
  } else {
    const std::vector<Level>& levels =
        options.levelsText ? LevelsOf(*options.levelsText) : LevelsOf(LevelsTextOf(options));
    course = std::make_unique<RulesCourse>(
        options.seed, levels,
        CourseShape{
            scene::kTowers, scene::kRows,
            rules::Timing{scene::kSwapDuration, scene::kReverseSwapDuration, scene::kRearrangementTime}});
  }
  PlayResult result = PlayOn(*course, options.level, options.bot, options.seed, &SteadySeconds);
  if (options.hash) result.hash = StateHash(course->play());
  result.totalSeconds = SteadySeconds() - start;
  return result;
}

}  // namespace spindle
