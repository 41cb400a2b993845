// Frame sequences (coroutines owned by a component) and delayed calls bound to a member:
// when they run, in which order, and that they end with their owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "hosts/headless/soak.h"
#include "platform/engine.h"

namespace spindle {
namespace {

using Journal = std::vector<std::string>;

/// Counts how many times a coroutine frame holding it was freed.
struct FrameGuard {
  int* freed;
  ~FrameGuard() { ++*freed; }
};

class Sequencer : public Component {
 public:
  Sequencer(Journal* j, std::string l) : journal(j), label(std::move(l)) {}
  void Begin(Task t) { StartCoroutine(std::move(t)); }
  void Stop() { StopAllCoroutines(); }

  Task Wait(double seconds) {
    co_await Seconds(seconds);
    resumed.push_back(world().frame());
    journal->push_back(label);
  }
  Task WaitTwice(double seconds) {
    co_await Seconds(seconds);
    resumed.push_back(world().frame());
    co_await Seconds(seconds);
    resumed.push_back(world().frame());
  }
  Task EveryFrame(int count) {
    for (int i = 0; i < count; ++i) {
      co_await NextFrame();
      resumed.push_back(world().frame());
      journal->push_back(label);
    }
  }
  Task Forever(int* freed, std::vector<int64_t>* steps) {
    FrameGuard guard{freed};
    for (;;) {
      steps->push_back(world().frame());
      co_await NextFrame();
    }
  }
  Task Instant() {
    journal->push_back(label + " instant");
    co_return;
  }

  Journal* journal;
  std::string label;
  std::vector<int64_t> resumed;
};

/// Starts a two-step sequence from one of the places game code starts them.
class Starter : public Component {
 public:
  enum class From { Outside, Update, DelayedCall, Sequence };
  Starter(Journal* j, From f) : journal(j), from(f) {}
  void Arm() {
    if (from == From::Outside) Kick();
    if (from == From::DelayedCall) SPINDLE_INVOKE(Kick, 0.1f);
    if (from == From::Sequence) StartCoroutine(Outer());
  }
  void Update() override {
    if (from == From::Update && !kicked) Kick();
  }
  void Kick() {
    kicked = true;
    Note("before");
    StartCoroutine(TwoSteps());
    Note("after");
  }
  Task Outer() {
    co_await NextFrame();
    Kick();
  }
  Task TwoSteps() {
    Note("step 1");
    co_await NextFrame();
    Note("step 2");
  }
  void Note(const std::string& what) { journal->push_back(what + "@" + std::to_string(world().frame())); }
  Journal* journal;
  From from;
  bool kicked = false;
};

// ---------------- frame sequences ----------------

TEST(EngineSequences, FirstStepRunsInsideTheStartingCall) {
  struct Case {
    const char* name;
    Starter::From from;
    int frame;  // the frame in which the sequence is started
  };
  const std::vector<Case> cases = {
      {"between frames", Starter::From::Outside, 0},
      {"in an update", Starter::From::Update, 1},
      {"in a delayed call", Starter::From::DelayedCall, 1},
      {"in another sequence", Starter::From::Sequence, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Journal j;
    World w(Services{});
    w.CreateObject("o")->AddComponent<Starter>(&j, c.from)->Arm();
    for (int i = 0; i < 4; ++i) w.Step(0.1f);
    const std::string f = std::to_string(c.frame), next = std::to_string(c.frame + 1);
    EXPECT_EQ(j, (Journal{"before@" + f, "step 1@" + f, "after@" + f, "step 2@" + next}));
  }
}

TEST(EngineSequences, SequenceThatNeverWaitsEndsInsideTheStartingCall) {
  Journal j;
  World w(Services{});
  auto* s = w.CreateObject("o")->AddComponent<Sequencer>(&j, "s");
  s->Begin(s->Instant());
  EXPECT_EQ(j, (Journal{"s instant"}));
  w.Step(0.1f);
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"s instant"}));
}

/// Starts a wait in the Update of frame 1, so it begins at that frame's time.
class WaitInFirstFrame : public Sequencer {
 public:
  WaitInFirstFrame(Journal* j, double s, bool twice) : Sequencer(j, "w"), seconds(s), twice_(twice) {}
  void Update() override {
    if (world().frame() == 1) Begin(twice_ ? WaitTwice(seconds) : Wait(seconds));
  }
  double seconds;
  bool twice_;
};

TEST(EngineSequences, SecondsResumeInTheFirstFrameAtLeastThatLongAfterTheWaitBegan) {
  struct Case {
    float dt;
    double seconds;
    int frames;  // after the frame in which the wait began
  };
  const std::vector<Case> cases = {
      {0.1f, 0.25, 3}, {0.25f, 0.5, 2}, {0.25f, 0.0, 1},   {1.0f / 60.0f, 1.0, 60},
      {0.5f, 0.1, 1},  {0.1f, 1.0, 10}, {0.02f, 0.25, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dt " << c.dt << " wait " << c.seconds);
    Journal j;
    World w(Services{});
    auto* s = w.CreateObject("o")->AddComponent<WaitInFirstFrame>(&j, c.seconds, false);
    for (int i = 0; i < c.frames + 5 && s->resumed.empty(); ++i) w.Step(c.dt);
    ASSERT_EQ(s->resumed.size(), 1u);
    EXPECT_EQ(s->resumed[0], 1 + c.frames);
  }
}

TEST(EngineSequences, EachWaitCountsFromTheFrameItBeganIn) {
  Journal j;
  World w(Services{});
  auto* s = w.CreateObject("o")->AddComponent<WaitInFirstFrame>(&j, 0.25, true);
  for (int i = 0; i < 10; ++i) w.Step(0.1f);
  // 0.1 → 0.4 (first wait), then from 0.4 the second ends at 0.7, not at 0.6.
  EXPECT_EQ(s->resumed, (std::vector<int64_t>{4, 7}));
}

TEST(EngineSequences, NextFrameResumesInEachFollowingFrame) {
  Journal j;
  World w(Services{});
  auto* s = w.CreateObject("o")->AddComponent<Sequencer>(&j, "s");
  w.Step(0.1f);
  s->Begin(s->EveryFrame(4));
  for (int i = 0; i < 6; ++i) w.Step(0.1f);
  EXPECT_EQ(s->resumed, (std::vector<int64_t>{2, 3, 4, 5}));
}

TEST(EngineSequences, DieWithTheirOwnerAndFreeTheirFrame) {
  enum class End { DestroyOwner, DestroyParent, StopAll };
  struct Case {
    const char* name;
    End how;
    std::vector<int64_t> resumed;
  };
  // A destruction takes effect at the end of the next frame, so that frame's step still runs.
  const std::vector<Case> cases = {
      {"owner destroyed", End::DestroyOwner, {0, 1, 2, 3}},
      {"parent destroyed", End::DestroyParent, {0, 1, 2, 3}},
      {"stopped", End::StopAll, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Journal j;
    World w(Services{});
    GameObject* parent = w.CreateObject("parent");
    GameObject* o = w.CreateObject("o", parent);
    auto* s = o->AddComponent<Sequencer>(&j, "s");
    int freed = 0;
    std::vector<int64_t> resumed;
    s->Begin(s->Forever(&freed, &resumed));
    w.Step(0.1f);
    w.Step(0.1f);
    EXPECT_EQ(freed, 0);
    switch (c.how) {
      case End::DestroyOwner:
        w.Destroy(o);
        break;
      case End::DestroyParent:
        w.Destroy(parent);
        break;
      case End::StopAll:
        s->Stop();
        break;
    }
    for (int i = 0; i < 3; ++i) w.Step(0.1f);
    EXPECT_EQ(resumed, c.resumed);
    EXPECT_EQ(freed, 1);
  }
}

TEST(EngineSequences, ResumeInTheOrderTheyWereStarted) {
  Journal j;
  World w(Services{});
  auto* a = w.CreateObject("a")->AddComponent<Sequencer>(&j, "a");
  auto* b = w.CreateObject("b")->AddComponent<Sequencer>(&j, "b");
  auto* c = w.CreateObject("c")->AddComponent<Sequencer>(&j, "c");
  c->Begin(c->EveryFrame(2));
  a->Begin(a->EveryFrame(2));
  b->Begin(b->EveryFrame(2));
  w.Step(0.1f);
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"c", "a", "b", "c", "a", "b"}));

  // An earlier start that waited longer still goes first once both are due.
  j.clear();
  auto* late = w.CreateObject("late")->AddComponent<Sequencer>(&j, "late");
  auto* slow = w.CreateObject("slow")->AddComponent<Sequencer>(&j, "slow");
  slow->Begin(slow->Wait(0.2));
  late->Begin(late->EveryFrame(2));
  w.Step(0.1f);
  w.Step(0.1f);
  EXPECT_EQ(slow->resumed, (std::vector<int64_t>{4}));
  EXPECT_EQ(late->resumed, (std::vector<int64_t>{3, 4}));
  // Both resumed in frame 4: the slow one was started first.
  EXPECT_EQ(j, (Journal{"late", "slow", "late"}));
}

TEST(EngineSequences, OneStartedAfterOthersEndedRunsAsAFreshOne) {
  enum class End { Finished, Stopped, OwnerDestroyed };
  const struct {
    const char* name;
    End how;
  } cases[] = {
      {"finished", End::Finished}, {"stopped", End::Stopped}, {"owner destroyed", End::OwnerDestroyed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Journal j;
    World w(Services{});
    auto* first = w.CreateObject("first")->AddComponent<Sequencer>(&j, "first");
    auto* next = w.CreateObject("next")->AddComponent<Sequencer>(&j, "next");
    int freed = 0;
    std::vector<int64_t> steps;
    if (c.how == End::Finished)
      first->Begin(first->EveryFrame(1));
    else
      first->Begin(first->Forever(&freed, &steps));
    next->Begin(next->EveryFrame(1));
    w.Step(0.1f);
    if (c.how == End::Stopped) first->Stop();
    if (c.how == End::OwnerDestroyed) w.Destroy(first->gameObject());
    w.Step(0.1f);
    // The ended ones' places are free now; new sequences must not inherit their state.
    next->Begin(next->EveryFrame(3));
    next->Begin(next->Wait(0.25));
    for (int i = 0; i < 4; ++i) w.Step(0.1f);
    EXPECT_EQ(next->resumed, (std::vector<int64_t>{1, 3, 4, 5, 5}));
  }
}

/// Holds a block of N bytes across its waits and checks it is untouched after each.
class Holder : public Component {
 public:
  template <size_t N>
  Task Hold(unsigned seed, int waits, int* intact) {
    std::array<unsigned char, N> block;
    for (size_t i = 0; i < N; ++i) block[i] = static_cast<unsigned char>(seed * 31u + i * 7u);
    for (int k = 0; k < waits; ++k) {
      co_await NextFrame();
      bool same = true;
      for (size_t i = 0; i < N; ++i)
        same = same && block[i] == static_cast<unsigned char>(seed * 31u + i * 7u);
      *intact += same;
    }
  }
  void Begin(Task t) { StartCoroutine(std::move(t)); }
};

TEST(EngineSequences, FramesOfEverySizeKeepTheirLocalsWhileOthersComeAndGo) {
  // Frames small and large, ending at different frames, so that later ones take the places of
  // earlier ones of about their size; every check of every wait must find its block whole.
  World w(Services{});
  auto* h = w.CreateObject("h")->AddComponent<Holder>();
  int intact = 0, checks = 0;
  for (int round = 0; round < 6; ++round) {
    const unsigned seed = static_cast<unsigned>(round);
    h->Begin(h->Hold<8>(seed, 1 + round % 3, &intact));
    h->Begin(h->Hold<200>(seed + 1, 2 + round % 2, &intact));
    h->Begin(h->Hold<1500>(seed + 2, 1 + round % 2, &intact));
    h->Begin(h->Hold<5000>(seed + 3, 3, &intact));
    checks += (1 + round % 3) + (2 + round % 2) + (1 + round % 2) + 3;
    w.Step(0.1f);
    w.Step(0.1f);
  }
  for (int i = 0; i < 4; ++i) w.Step(0.1f);
  EXPECT_EQ(intact, checks);
}

TEST(EngineSequences, FrameStorageNeverOverlapsAndIsReusedBySize) {
  // Sizes on both sides of a size class's edge and beyond the largest kept one.
  const std::vector<size_t> sizes = {1, 63, 64, 65, 100, 128, 129, 700, 2047, 2048, 2049, 9000};
  std::vector<std::pair<unsigned char*, size_t>> live;
  for (size_t n : sizes) live.emplace_back(static_cast<unsigned char*>(AllocateSequenceFrame(n)), n);
  for (size_t i = 0; i < live.size(); ++i)
    for (size_t k = i + 1; k < live.size(); ++k) {
      const auto [p, n] = live[i];
      const auto [q, m] = live[k];
      EXPECT_TRUE(p + n <= q || q + m <= p) << n << " and " << m << " bytes overlap";
    }
  for (auto [p, n] : live) std::fill(p, p + n, static_cast<unsigned char>(n));
  for (auto [p, n] : live)
    EXPECT_EQ(std::count(p, p + n, static_cast<unsigned char>(n)), static_cast<long>(n)) << n << " bytes";
  // A frame freed is handed out again for the next of about its size.
  unsigned char* freed = live[4].first;  // 100 bytes
  FreeSequenceFrame(freed, 100);
  void* again = AllocateSequenceFrame(120);
  if (kReusesStorage) {
    EXPECT_EQ(again, freed);
  }
  live[4] = {static_cast<unsigned char*>(again), 120};
  for (auto [p, n] : live) FreeSequenceFrame(p, n);
}

TEST(EngineSequences, StorageKeptForReuseGoesBackToTheHeapAndRefillsAsTheWorldPlaysOn) {
  // Objects, each with a sequence that ends, all destroyed: their storage and their sequences'
  // records and frames are kept for the next ones made, until given back.
  World w(Services{});
  constexpr int kObjects = 200;
  constexpr size_t kBlock = 1000;  // bytes each sequence holds in its frame
  int intact = 0;
  const auto playAndDestroy = [&] {
    std::vector<GameObject*> made;
    for (int i = 0; i < kObjects; ++i) {
      GameObject* o = w.CreateObject("o" + std::to_string(i));
      auto* h = o->AddComponent<Holder>();
      h->Begin(h->Hold<kBlock>(static_cast<unsigned>(i), 2, &intact));
      made.push_back(o);
    }
    for (int f = 0; f < 3; ++f) w.Step(0.02f);
    for (GameObject* o : made) w.Destroy(o);
    w.Step(0.02f);
  };
  playAndDestroy();
  ASSERT_EQ(intact, 2 * kObjects);
  EXPECT_EQ(w.liveObjectCount(), 0u);
  if (kReusesStorage) {
    EXPECT_GE(w.keptForReuse(), static_cast<size_t>(kObjects));
  }

  const size_t before = LiveHeapBytes();
  w.ReleaseKeptStorage();
  const size_t after = LiveHeapBytes();
  EXPECT_EQ(w.keptForReuse(), 0u);
  // At least each object's storage and its sequence's frame.
  if (kReusesStorage) {
    EXPECT_GE(before - std::min(before, after), kObjects * (sizeof(GameObject) + kBlock))
        << "the heap held " << before << " bytes before and " << after << " after";
  }

  // Everything made afterwards works as before, and the kept storage refills.
  playAndDestroy();
  EXPECT_EQ(intact, 4 * kObjects);
  EXPECT_EQ(w.liveObjectCount(), 0u);
  if (kReusesStorage) {
    EXPECT_GE(w.keptForReuse(), static_cast<size_t>(kObjects));
  }
}

// ---------------- delayed calls ----------------

class Caller : public Component {
 public:
  Caller(Journal* j, std::string l) : journal(j), label(std::move(l)) {}
  void Update() override {
    if (world().frame() == 1 && issueInFirstFrame >= 0) SPINDLE_INVOKE(A, issueInFirstFrame);
  }
  void InvokeA(float d) { SPINDLE_INVOKE(A, d); }
  void InvokeB(float d) { SPINDLE_INVOKE(B, d); }
  void InvokeC(float d) { SPINDLE_INVOKE(C, d); }
  void InvokeAgain(float d) { SPINDLE_INVOKE(Again, d); }
  void Cancel() { CancelInvoke(); }
  void A() { Note("A"); }
  void B() { Note("B"); }
  void C() { Note("C"); }
  void Again() {
    Note("again");
    SPINDLE_INVOKE(Again, 0.0f);
  }
  void Note(const std::string& what) {
    journal->push_back(label + "." + what);
    frames.push_back(world().frame());
  }
  Journal* journal;
  std::string label;
  float issueInFirstFrame = -1.0f;
  std::vector<int64_t> frames;
};

TEST(EngineDelayedCalls, RunInTheFirstFrameAtLeastTheDelayAfterTheyWereIssued) {
  struct Case {
    float dt, delay;
    int frames;
  };
  const std::vector<Case> cases = {
      {0.25f, 0.5f, 2}, {0.1f, 0.25f, 3}, {0.25f, 0.0f, 1}, {1.0f / 60.0f, 1.0f, 60}, {0.5f, 0.1f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dt " << c.dt << " delay " << c.delay);
    Journal j;
    World w(Services{});
    auto* caller = w.CreateObject("o")->AddComponent<Caller>(&j, "o");
    caller->issueInFirstFrame = c.delay;
    for (int i = 0; i < c.frames + 5; ++i) w.Step(c.dt);
    EXPECT_EQ(caller->frames, (std::vector<int64_t>{1 + c.frames}));
  }
}

TEST(EngineDelayedCalls, RunInDueTimeOrderThenInIssueOrderOnTheirOwnComponent) {
  Journal j;
  World w(Services{});
  auto* one = w.CreateObject("one")->AddComponent<Caller>(&j, "one");
  auto* two = w.CreateObject("two")->AddComponent<Caller>(&j, "two");
  one->InvokeC(0.75f);
  one->InvokeA(0.25f);
  two->InvokeA(0.5f);
  one->InvokeB(0.5f);
  two->InvokeB(0.25f);
  w.Step(1.0f);  // all of them fall due in this one frame
  EXPECT_EQ(j, (Journal{"one.A", "two.B", "two.A", "one.B", "one.C"}));

  // Issued in different frames: a later call that is due earlier goes first; equal due
  // times keep the order of issue.
  j.clear();
  w.Step(0.25f);  // time 1.25
  one->InvokeA(0.5f);
  w.Step(0.25f);  // time 1.5
  two->InvokeA(0.25f);
  one->InvokeB(0.0f);
  w.Step(0.25f);  // time 1.75
  EXPECT_EQ(j, (Journal{"one.B", "one.A", "two.A"}));
}

TEST(EngineDelayedCalls, CallIssuedByADelayedCallWaitsForTheNextFrame) {
  Journal j;
  World w(Services{});
  auto* caller = w.CreateObject("o")->AddComponent<Caller>(&j, "o");
  caller->InvokeAgain(0.0f);
  for (int i = 0; i < 3; ++i) w.Step(0.1f);
  EXPECT_EQ(caller->frames, (std::vector<int64_t>{1, 2, 3}));
}

TEST(EngineDelayedCalls, CancelledWithTheirOwnerOrByCancelInvoke) {
  Journal j;
  World w(Services{});
  auto* doomed = w.CreateObject("doomed")->AddComponent<Caller>(&j, "doomed");
  auto* quiet = w.CreateObject("quiet")->AddComponent<Caller>(&j, "quiet");
  doomed->InvokeA(0.1f);  // due in the frame of the destruction: still runs
  doomed->InvokeB(0.2f);
  quiet->InvokeA(0.1f);
  quiet->InvokeB(0.2f);
  w.Destroy(doomed->gameObject());
  quiet->Cancel();
  quiet->InvokeC(0.2f);  // issued after the cancel: kept
  w.Step(0.1f);
  w.Step(0.1f);
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"doomed.A", "quiet.C"}));
}

}  // namespace
}  // namespace spindle
