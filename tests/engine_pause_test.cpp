// A paused world: game time, the frame count, Updates, sequences and delayed calls stand
// still, components marked to tick while paused go on, and a resumed world carries on where
// it stopped, exactly as one never paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace spindle {
namespace {

using Journal = std::vector<std::string>;

/// Writes what ran, with the frame it ran in.
class Worker : public Component {
 public:
  explicit Worker(Journal* j) : journal(j) {}
  void Update() override { Note("update"); }
  void Begin() {
    StartCoroutine(Waits());
    SPINDLE_INVOKE(Called, 0.05f);
  }
  Task Waits() {
    co_await Seconds(0.05);
    Note("after 0.05 s");
    co_await NextFrame();
    Note("next frame");
  }
  void Called() { Note("delayed call"); }
  void Note(const std::string& what) {
    journal->push_back(what + " @" + std::to_string(world().frame()) + " t" +
                       std::to_string(static_cast<int>(world().time() * 1000 + 0.5)));
  }
  Journal* journal;
};

/// UI upkeep that goes on during a pause.
class Upkeep : public Component {
 public:
  void Update() override { ++ticks; }
  int ticks = 0;
};

/// Runs `frames` frames of 10 ms, pausing over the frames in [pauseFrom, pauseTo).
Journal RunPausing(int frames, int pauseFrom, int pauseTo) {
  World w(Services{});
  Journal journal;
  auto* worker = w.CreateObject("Worker")->AddComponent<Worker>(&journal);
  w.Step(0.01f);  // started
  worker->Begin();
  for (int i = 0; i < frames; ++i) {
    w.SetPaused(i >= pauseFrom && i < pauseTo);
    w.Step(0.01f);
  }
  return journal;
}

TEST(EnginePause, APausedWorldResumesExactlyAsOneNeverPaused) {
  const Journal straight = RunPausing(12, -1, -1);
  const Journal paused = RunPausing(12 + 500, 2, 2 + 500);  // 5 s of frames paused after two frames
  EXPECT_EQ(paused, straight);
  // The run did reach the wait, the frame wait and the delayed call.
  EXPECT_NE(std::find(straight.begin(), straight.end(), "next frame @7 t70"), straight.end());
}

TEST(EnginePause, NothingButTheMarkedUpkeepRunsWhilePaused) {
  World w(Services{});
  Journal journal;
  auto* worker = w.CreateObject("Worker")->AddComponent<Worker>(&journal);
  auto* upkeep = w.CreateObject("Layout")->AddComponent<Upkeep>();
  upkeep->updateWhilePaused = true;
  w.Step(0.01f);
  worker->Begin();
  journal.clear();
  const int64_t frame = w.frame();
  const double time = w.time();
  const int ticks = upkeep->ticks;
  w.SetPaused(true);
  for (int i = 0; i < 100; ++i) w.Step(0.01f);
  EXPECT_TRUE(journal.empty()) << journal.front();
  EXPECT_EQ(w.frame(), frame);
  EXPECT_EQ(w.time(), time);
  EXPECT_EQ(upkeep->ticks, ticks + 100);
}

TEST(EnginePause, DestructionAndEdgesAreStillFlushedWhilePaused) {
  World w(Services{});
  GameObject* doomed = w.CreateObject("Doomed");
  const Ref<GameObject> ref = doomed;
  w.Step(0.01f);
  w.SetPaused(true);
  w.Destroy(doomed);
  w.input().buttonUp = true;
  w.Step(0.01f);
  EXPECT_FALSE(ref);  // a button's action during a pause may remove what it shows
  EXPECT_FALSE(w.input().buttonUp);
}

TEST(EnginePause, ASceneLoadStartsTheNewSceneRunning) {
  World w(Services{});
  w.RegisterScene("Game", [](World& world) { world.CreateObject("Root"); });
  w.LoadSceneNow(0);
  w.Step(0.01f);
  w.SetPaused(true);
  w.LoadScene("Game");
  w.Step(0.01f);
  EXPECT_FALSE(w.paused());
  const int64_t frame = w.frame();
  w.Step(0.01f);
  EXPECT_EQ(w.frame(), frame + 1);
}

}  // namespace
}  // namespace spindle
