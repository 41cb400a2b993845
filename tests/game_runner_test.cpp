// The game runner every host uses: composed from the host's services alone, one frame in one
// order (input, UI clicks, ads, Step), and nothing left behind when it goes.
#include "hosts/common/game_runner.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/control/board_controller.h"
#include "game/play/play_state.h"
#include "game/view/board_view.h"
#include "game/view/screens.h"
#include "platform/components.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

/// A runner on in-memory services only: no file is read or written.
std::unique_ptr<GameRunner> MemoryRunner(std::shared_ptr<IAudio> audio = nullptr, uint64_t seed = 3) {
  auto resources = std::make_shared<MemoryResources>();
  resources->texts["LevelsData"] = json::array({LevelJson()}).dump();
  RunnerServices services;
  services.resources = resources;
  services.audio = std::move(audio);
  RunnerOptions options;
  options.seed = seed;
  return std::make_unique<GameRunner>(options, std::move(services));
}

constexpr float kDt = 1.0f / 60.0f;

TEST(GameRunnerTest, RunsTheGameOnTheServicesItIsHanded) {
  auto settings = std::make_shared<MemorySettingsStore>();
  settings->SetInt("LevelState_0", 2);
  auto resources = std::make_shared<MemoryResources>();
  resources->texts["LevelsData"] = json::array({LevelJson(), LevelJson()}).dump();
  RunnerServices services;
  services.resources = resources;
  services.openSettings = [settings](Log&) { return settings; };
  GameRunner runner(RunnerOptions{}, services);
  runner.Frame(kDt, InputState{});
  ASSERT_NE(runner.controller(), nullptr);
  EXPECT_EQ(&runner.settings(), settings.get());
  runner.controller()->screens->PlayButton();  // the level list reads the levels and their progress
  runner.Frame(kDt, InputState{});
  const play::PlayState& play = runner.play();
  EXPECT_EQ(play.levelCount(), 2) << "the level file came from the resources handed over";
  ASSERT_EQ(play.progress.states.size(), 2u);
  EXPECT_EQ(play.progress.states[0], play::LevelState::Completed)
      << "progress came from the settings handed over";
}

TEST(GameRunnerTest, APressAndReleaseOnAButtonClickItInTheFrameItIsReleased) {
  auto runner = MemoryRunner();
  World& w = runner->world();
  runner->Frame(kDt, InputState{});
  GameObject* play = w.Find("PlayButton");
  ASSERT_NE(play, nullptr);
  const ScreenRect r = ScreenRectOf(*play);
  InputState in;
  in.pointer = (r.min + r.max) * 0.5f;
  in.buttonDown = in.buttonHeld = true;
  runner->Frame(kDt, in);
  const Screens& screens = *runner->controller()->screens;
  EXPECT_FALSE(screens.LevelsScreen->activeSelf()) << "a press alone clicks nothing";
  in.buttonDown = in.buttonHeld = false;
  in.buttonUp = true;
  runner->Frame(kDt, in);
  EXPECT_TRUE(screens.LevelsScreen->activeSelf());
  EXPECT_FALSE(w.input().buttonUp) << "the frame consumed the release";
}

TEST(GameRunnerTest, SoundsGoToTheHostAndTheMostRecentAreKept) {
  auto host = std::make_shared<RecordingAudio>();
  auto runner = MemoryRunner(host);
  runner->Frame(kDt, InputState{});
  IAudio& out = *runner->world().services.audio;
  const int total = static_cast<int>(3 * PlayedSounds::kKept + 7);
  // Each clip at a pitch of its own, so that a pitch kept beside the wrong clip shows.
  auto pitchOf = [](int i) { return 1.0f + static_cast<float>(i % 5) * 0.25f; };
  for (int i = 0; i < total; ++i) out.Play(AudioClip{"clip", i, 22050, {}, {}}, pitchOf(i));
  out.Stop();
  ASSERT_EQ(host->played.size(), static_cast<size_t>(total)) << "the host hears every clip";
  ASSERT_EQ(host->pitches.size(), static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) EXPECT_EQ(host->pitches[static_cast<size_t>(i)], pitchOf(i));
  EXPECT_EQ(host->stops, 1);
  const std::vector<int>& kept = runner->audio().played;
  const std::vector<float>& keptPitches = runner->audio().pitches;
  ASSERT_GE(kept.size(), PlayedSounds::kKept);
  EXPECT_LE(kept.size(), 2 * PlayedSounds::kKept);
  ASSERT_EQ(keptPitches.size(), kept.size()) << "a pitch for every clip kept";
  EXPECT_EQ(kept.back(), total - 1);
  for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], kept[i - 1] + 1) << "in order, none missing";
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(keptPitches[i], pitchOf(kept[i]));
}

/// Keeps the music clip it is given, as the page's output does until the clip is heard.
struct KeepingAudio : RecordingAudio {
  void PlayLoop(std::shared_ptr<const AudioClip> clip) override {
    RecordingAudio::PlayLoop(clip);
    kept = std::move(clip);
  }
  std::shared_ptr<const AudioClip> kept;
};

TEST(GameRunnerTest, SynthesisedSoundsAreMadeWhenFirstReadAndOnlyOnce) {
  auto host = std::make_shared<KeepingAudio>();
  auto runner = MemoryRunner(host);
  runner->Frame(kDt, InputState{});
  const BoardController* board = runner->controller();
  ASSERT_NE(board, nullptr);
  const std::vector<std::shared_ptr<AudioClip>>& clips = board->view->clips;
  ASSERT_FALSE(clips.empty());
  for (const std::shared_ptr<AudioClip>& clip : clips) {
    SCOPED_TRACE(clip->name);
    EXPECT_TRUE(clip->samples.empty()) << "made when first played, not at launch";
    const std::vector<int16_t>& first = clip->Samples();
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(clip->make) << "the maker has run and gone";
    const std::vector<int16_t> copy = first;
    EXPECT_EQ(&clip->Samples(), &first);
    EXPECT_EQ(clip->Samples(), copy) << "read again, the same samples";
  }
  ASSERT_NE(host->kept, nullptr) << "the music loop reached the output";
  EXPECT_EQ(host->loop, host->kept->id);
  // Thirty-two quarter-second steps.
  EXPECT_EQ(host->kept->Samples().size(), static_cast<size_t>(8 * host->kept->sampleRate));
  auto again = std::make_shared<KeepingAudio>();
  auto relaunch = MemoryRunner(again);
  relaunch->Frame(kDt, InputState{});
  EXPECT_EQ(again->kept, host->kept) << "every launch plays the loop made once";
}

TEST(GameRunnerTest, TheLogKeepsTheMostRecentLinesWithinItsBound) {
  auto runner = MemoryRunner();
  Log& log = runner->world().log;
  log.Take();
  const size_t total = 3 * GameRunner::kKeptLogLines;
  for (size_t i = 0; i < total; ++i) log.Info(std::to_string(i));
  const std::vector<LogLine> lines = log.Take();
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), GameRunner::kKeptLogLines);
  EXPECT_EQ(lines.back().text, std::to_string(total - 1));
}

/// Plays the runner's frames for `seconds`.
void RunFor(GameRunner& runner, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5); ++i) runner.Frame(kDt, InputState{});
}

// The game being played is the runner's own: two runners share no level, record or progress,
// and a runner made after another has gone starts afresh.
TEST(GameRunnerTest, EachRunnerPlaysItsOwnLevelRecordsAndProgress) {
  auto first = MemoryRunner();
  first->Frame(kDt, InputState{});
  auto second = MemoryRunner();
  second->Frame(kDt, InputState{});
  ASSERT_NE(&first->play(), &second->play());
  EXPECT_EQ(first->controller()->play, &first->play());
  EXPECT_EQ(second->controller()->play, &second->play());

  first->play().SetLevel(1);
  first->play().records.Enter(&first->settings(), 500, 3, 300);
  first->play().progress.Win(&first->settings(), 0, 1);
  EXPECT_EQ(second->play().level(), 0);
  EXPECT_EQ(second->play().records.scores[0], 0);
  EXPECT_NE(second->play().progress.At(0), play::LevelState::Completed);

  first.reset();
  auto third = MemoryRunner();
  third->Frame(kDt, InputState{});
  EXPECT_EQ(third->play().level(), 0);
  EXPECT_EQ(third->play().records.scores[0], 0);
  EXPECT_EQ(second->play().level(), 0);
}

// Hosts replace their game by making the new one first (a test fixture, a driver's `new`
// assigned over the old): the old runner's going leaves the new game alone.
TEST(GameRunnerTest, ARunnerGoingAfterANewerOneLeavesTheNewerGameAlone) {
  auto older = MemoryRunner();
  older->Frame(kDt, InputState{});
  auto newer = MemoryRunner();
  newer->Frame(kDt, InputState{});
  newer->play().records.Enter(&newer->settings(), 120, 4, 301);
  play::PlayState* kept = &newer->play();
  older.reset();
  ASSERT_EQ(&newer->play(), kept);
  EXPECT_EQ(newer->controller()->play, kept);
  EXPECT_EQ(kept->records.scores[0], 120);
  // The newer game plays on: its level change builds its board and opens its input.
  newer->controller()->screens->PlayButton();
  newer->controller()->screens->OnLevelButtonClicked(0);
  RunFor(*newer, 4.2);
  EXPECT_TRUE(kept->inputOpen);
  int spheres = 0;
  for (int c = 0; c < kTowers; ++c) spheres += static_cast<int>(kept->match.board.Tower(c).size());
  EXPECT_EQ(spheres, kTowers * kRows);
}

}  // namespace
}  // namespace spindle::testing
