// Components and their lifecycle, weak handles, deferred destruction and the fixed order
// of one frame.
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace spindle {
namespace {

using Journal = std::vector<std::string>;

/// Writes every lifecycle call to a journal as "label.Hook".
class Recorder : public Component {
 public:
  // The journal is borrowed, not owned. Each test declares its Journal before its World, so the
  // World is torn down first and no component can be left writing to a dead vector. Keep that
  // order when adding tests.
  Recorder(Journal* j, std::string l) : journal(j), label(std::move(l)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  // The note is written before the callback runs, so whatever the callback triggers is journalled
  // after this Start. That is why "opener.Start" stands ahead of "early.Awake" in the ordering
  // test below.
  void Start() override {
    Note("Start");
    if (onStart) onStart(*this);
  }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  // Joins the label and the hook with a dot, so label "r" in Awake yields "r.Awake". Expected
  // journals compare these exact strings, so a change of format breaks every list.
  void Note(const std::string& what) { journal->push_back(label + "." + what); }
  Journal* journal;
  std::string label;
  // Both callbacks start out empty and are tested before the call, since calling an empty
  // std::function throws. Tests set them after AddComponent, in time for the next Step.
  std::function<void(Recorder&)> onUpdate;
  std::function<void(Recorder&)> onStart;
};

/// Only counts its ticks.
class Ticker : public Component {
 public:
  void Update() override { ++updates; }
  int updates = 0;
};

// ---------------- lifecycle ----------------

TEST(EngineLifecycle, AwakeAndOnEnableAtCreationStartBeforeTheFirstUpdate) {
  Journal j;
  World w(Services{});
  // AddComponent runs Awake and OnEnable before it returns: the journal is checked before any
  // Step. Start and the first Update then share one Step, and the second Step adds an Update
  // alone.
  w.CreateObject("o")->AddComponent<Recorder>(&j, "r");
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable"}));
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.Update"}));
}

TEST(EngineLifecycle, ComponentOfAnInactiveObjectWakesWhenTheObjectIsActivated) {
  Journal j;
  World w(Services{});
  GameObject* parent = w.CreateObject("parent");
  GameObject* o = w.CreateObject("o", parent);
  // Only the parent is switched off; o keeps its own active flag. The parent must be inactive
  // before AddComponent, or Awake would run at once and there would be no wait to test.
  parent->SetActive(false);
  o->AddComponent<Recorder>(&j, "r");
  w.Step(0.1f);
  EXPECT_TRUE(j.empty());
  // Activating the parent wakes the component inside the call, without a Step. Start still waits
  // for the next frame.
  parent->SetActive(true);
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable"}));
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
}

// Each case applies its operations to a component that is already awake, without stepping the
// world, so every hook seen was called directly by the operation. Hooks follow changes of the
// combined state, not of a single switch. In "object off while parent off", switching the parent
// off gives OnDisable, the next two operations change nothing because one switch is still off, and
// ActivateSelf gives OnEnable.
TEST(EngineLifecycle, EnablingAndDisablingCallOnEnableAndOnDisableOnlyOnChange) {
  enum Op {
    DisableComp,
    EnableComp,
    DeactivateSelf,
    ActivateSelf,
    DeactivateParent,
    ActivateParent,
    ToInactiveParent
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    Journal expected;  // after creation's Awake and OnEnable
  };
  const std::vector<Case> cases = {
      {"component off and on",
       {DisableComp, DisableComp, EnableComp, EnableComp},
       {"r.OnDisable", "r.OnEnable"}},
      {"object off and on", {DeactivateSelf, ActivateSelf}, {"r.OnDisable", "r.OnEnable"}},
      {"parent off and on", {DeactivateParent, ActivateParent}, {"r.OnDisable", "r.OnEnable"}},
      {"object off while parent off",
       {DeactivateParent, DeactivateSelf, ActivateParent, ActivateSelf},
       {"r.OnDisable", "r.OnEnable"}},
      {"component off while object off",
       {DeactivateSelf, DisableComp, ActivateSelf, EnableComp},
       {"r.OnDisable", "r.OnEnable"}},
      {"moved under an inactive parent", {ToInactiveParent}, {"r.OnDisable"}},
  };
  // Every case gets its own World and Journal, so neither active flags nor parents carry over from
  // the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Journal j;
    World w(Services{});
    GameObject* parent = w.CreateObject("parent");
    GameObject* o = w.CreateObject("o", parent);
    GameObject* elsewhere = w.CreateObject("elsewhere");
    elsewhere->SetActive(false);
    auto* r = o->AddComponent<Recorder>(&j, "r");
    // Drops the creation's Awake and OnEnable, which leaves only what the operations cause.
    j.clear();
    for (Op op : c.ops) switch (op) {
        case DisableComp:
          r->SetEnabled(false);
          break;
        case EnableComp:
          r->SetEnabled(true);
          break;
        case DeactivateSelf:
          o->SetActive(false);
          break;
        case ActivateSelf:
          o->SetActive(true);
          break;
        case DeactivateParent:
          parent->SetActive(false);
          break;
        case ActivateParent:
          parent->SetActive(true);
          break;
        case ToInactiveParent:
          o->SetParent(elsewhere);
          break;
      }
    EXPECT_EQ(j, c.expected);
  }
}

// Runs all eight combinations of the three switches. Only with all three on do the three steps
// give 3 updates; the other seven must give 0, and isActiveAndEnabled() must agree with the tick
// count.
TEST(EngineLifecycle, UpdateOnlyWhileEnabledOnAnActiveObject) {
  for (const bool enabled : {true, false})
    for (const bool selfActive : {true, false})
      for (const bool parentActive : {true, false}) {
        SCOPED_TRACE(::testing::Message()
                     << "enabled " << enabled << " self " << selfActive << " parent " << parentActive);
        World w(Services{});
        GameObject* parent = w.CreateObject("parent");
        GameObject* o = w.CreateObject("o", parent);
        auto* t = o->AddComponent<Ticker>();
        w.Step(0.1f);  // started and ticking before the switches change
        // The warm-up frame has already ticked once. Without the reset, the all-on case would
        // count 4 instead of 3.
        t->updates = 0;
        t->SetEnabled(enabled);
        o->SetActive(selfActive);
        parent->SetActive(parentActive);
        for (int i = 0; i < 3; ++i) w.Step(0.1f);
        EXPECT_EQ(t->updates, enabled && selfActive && parentActive ? 3 : 0);
        EXPECT_EQ(t->isActiveAndEnabled(), enabled && selfActive && parentActive);
      }
}

// The component is awake but disabled before its first frame, so two steps pass without a Start.
// After the clear, enabling gives OnEnable and the next Step gives Start and Update. Turning it
// off and on again then adds OnDisable and OnEnable but no second Start, only another Update.
TEST(EngineLifecycle, StartRunsOnceAndWaitsUntilTheComponentIsEnabled) {
  Journal j;
  World w(Services{});
  auto* r = w.CreateObject("o")->AddComponent<Recorder>(&j, "r");
  r->SetEnabled(false);
  w.Step(0.1f);
  w.Step(0.1f);
  j.clear();
  r->SetEnabled(true);
  w.Step(0.1f);
  r->SetEnabled(false);
  r->SetEnabled(true);
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"r.OnEnable", "r.Start", "r.Update", "r.OnDisable", "r.OnEnable", "r.Update"}));
}

// Runs one script over every way a component can be kept waiting. Each case sets up its wait and
// returns two functions, the first to end it and the second to begin it again, so the loop below
// needs no knowledge of the cause.
TEST(EngineLifecycle, WaitingComponentStartsInTheFrameAfterItsWaitEndsWhateverEndsIt) {
  struct Case {
    const char* name;
    // Makes the component wait (before its first frame); returns what ends the wait, and
    // what starts it again.
    std::function<std::pair<std::function<void()>, std::function<void()>>(World&, GameObject& o, Recorder& r)>
        wait;
  };
  const std::vector<Case> cases = {
      {"inactive object",
       [](World&, GameObject& o, Recorder&) -> std::pair<std::function<void()>, std::function<void()>> {
         o.SetActive(false);
         return {[&o] { o.SetActive(true); }, [&o] { o.SetActive(false); }};
       }},
      {"inactive parent",
       [](World& w, GameObject& o, Recorder&) -> std::pair<std::function<void()>, std::function<void()>> {
         // p is a local pointer, so the returned functions must capture it by value. Capturing o
         // by reference is fine, because it refers to the object in the world, which outlives this
         // call.
         GameObject* p = w.CreateObject("parent");
         o.SetParent(p);
         p->SetActive(false);
         return {[p] { p->SetActive(true); }, [p] { p->SetActive(false); }};
       }},
      {"moved out from under an inactive parent",
       [](World& w, GameObject& o, Recorder&) -> std::pair<std::function<void()>, std::function<void()>> {
         GameObject* p = w.CreateObject("parent");
         p->SetActive(false);
         o.SetParent(p);
         return {[&o] { o.SetParent(nullptr); }, [&o, p] { o.SetParent(p); }};
       }},
      {"disabled component",
       [](World&, GameObject&, Recorder& r) -> std::pair<std::function<void()>, std::function<void()>> {
         r.SetEnabled(false);
         return {[&r] { r.SetEnabled(true); }, [&r] { r.SetEnabled(false); }};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal j;
    World w(Services{});
    GameObject* o = w.CreateObject("o");
    w.BeginBatch();  // the component wakes only once the wait is set up
    auto* r = o->AddComponent<Recorder>(&j, "r");
    auto [end, again] = c.wait(w, *o, *r);
    w.EndBatch();
    // Counts over the whole journal, which is not cleared within a case, so a final 1 means one
    // Start in total and not one since the last check.
    const auto starts = [&] { return std::count(j.begin(), j.end(), "r.Start"); };
    for (int i = 0; i < 3; ++i) w.Step(0.1f);
    EXPECT_EQ(starts(), 0);
    // Ended and begun again between two frames: still not started.
    end();
    again();
    w.Step(0.1f);
    EXPECT_EQ(starts(), 0);
    end();
    w.Step(0.1f);
    EXPECT_EQ(starts(), 1);
    // Start and the first Update come in the same frame, so Update is the last entry.
    EXPECT_EQ(j.back(), "r.Update");
    // Never twice, however often it waits again.
    again();
    w.Step(0.1f);
    end();
    w.Step(0.1f);
    EXPECT_EQ(starts(), 1);
  }
}

// Creation order is early, opener, late, maker, and the pass over the starts moves forward through
// it. When opener's Start activates early and late, the pass is already beyond early but has yet
// to reach late, so late starts in this frame and early in the next. A component that has not
// started gets no Update either, which is why early and made are missing from the first frame's
// updates.
TEST(EngineLifecycle, StartsKeepCreationOrderWhenAStartEndsTheWaitOfOthers) {
  Journal j;
  World w(Services{});
  GameObject* early = w.CreateObject("early");
  early->SetActive(false);
  early->AddComponent<Recorder>(&j, "early");
  auto* opener = w.CreateObject("opener")->AddComponent<Recorder>(&j, "opener");
  GameObject* late = w.CreateObject("late");
  late->SetActive(false);
  late->AddComponent<Recorder>(&j, "late");
  auto* maker = w.CreateObject("maker")->AddComponent<Recorder>(&j, "maker");
  opener->onStart = [&](Recorder&) {
    early->SetActive(true);
    late->SetActive(true);
  };
  maker->onStart = [&](Recorder&) { w.CreateObject("made")->AddComponent<Recorder>(&j, "made"); };
  j.clear();
  w.Step(0.1f);
  // One made ready further on in creation order starts in the same pass; one before the Start
  // that readied it, or one made by a Start, in the next frame.
  EXPECT_EQ(j, (Journal{"opener.Start", "early.Awake", "early.OnEnable", "late.Awake", "late.OnEnable",
                        "late.Start", "maker.Start", "made.Awake", "made.OnEnable", "opener.Update",
                        "late.Update", "maker.Update"}));
  j.clear();
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"early.Start", "made.Start", "early.Update", "opener.Update", "late.Update",
                        "maker.Update", "made.Update"}));
}

// p2 sits on the same object as p1 but was added last, so it ticks last, after the child's and the
// other object's components. The first Step gets the starts out of the way; only the second
// frame's updates are compared.
TEST(EngineLifecycle, UpdatesRunInCreationOrderNotSceneOrder) {
  Journal j;
  World w(Services{});
  GameObject* p = w.CreateObject("p");
  p->AddComponent<Recorder>(&j, "p1");
  GameObject* child = w.CreateObject("child", p);
  child->AddComponent<Recorder>(&j, "c1");
  w.CreateObject("other")->AddComponent<Recorder>(&j, "o1");
  p->AddComponent<Recorder>(&j, "p2");
  p->SetSiblingIndex(5);  // scene order must not matter
  w.Step(0.1f);
  j.clear();
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"p1.Update", "c1.Update", "o1.Update", "p2.Update"}));
}

// Declares no Update of its own, so it covers ticking through an override inherited from an
// intermediate class. It also serves as the derived class in the lookup test.
class InheritsUpdate : public Ticker {};
class PrivateUpdate : public Component {
 public:
  int updates = 0;

 private:
  // Private here, yet still callable through the base class, because access is checked against the
  // static type of the call.
  void Update() override { ++updates; }
};
// Overrides Start but not Update, to show that a component without an Update still gets its Start,
// and gets it once over three frames.
class OtherHooksOnly : public Component {
 public:
  void Start() override { ++starts; }
  int starts = 0;
};

TEST(EngineLifecycle, EveryOverriddenUpdateTicksWhereverItIsDeclared) {
  World w(Services{});
  GameObject* o = w.CreateObject("o");
  auto* inherited = o->AddComponent<InheritsUpdate>();
  auto* hidden = o->AddComponent<PrivateUpdate>();
  auto* plain = o->AddComponent<OtherHooksOnly>();
  for (int i = 0; i < 3; ++i) w.Step(0.1f);
  EXPECT_EQ(inherited->updates, 3);
  EXPECT_EQ(hidden->updates, 3);
  EXPECT_EQ(plain->starts, 1);
}

TEST(EngineLookup, ComponentsAreFoundByTheClassTheyWereAddedAs) {
  World w(Services{});
  GameObject* parent = w.CreateObject("parent");
  GameObject* child = w.CreateObject("child", parent);
  auto* derived = parent->AddComponent<InheritsUpdate>();
  auto* base = child->AddComponent<Ticker>();
  auto* other = child->AddComponent<OtherHooksOnly>();

  EXPECT_EQ(parent->GetComponent<InheritsUpdate>(), derived);
  // A component of a derived class is not one of its base class.
  EXPECT_EQ(parent->GetComponent<Ticker>(), nullptr);
  // The search starts at the parent, whose InheritsUpdate does not count as a Ticker, and so goes
  // on to the child's component.
  EXPECT_EQ(parent->GetComponentInChildren<Ticker>(), base);
  EXPECT_EQ(child->GetComponent<OtherHooksOnly>(), other);
  EXPECT_EQ(child->GetComponent<InheritsUpdate>(), nullptr);
  EXPECT_EQ(w.FindObjectsOfType<Ticker>(), std::vector<Ticker*>{base});
  EXPECT_EQ(w.FindObjectsOfType<InheritsUpdate>(), std::vector<InheritsUpdate*>{derived});
}

TEST(EngineLifecycle, ComponentAddedDuringUpdateStartsInTheNextFrame) {
  Journal j;
  World w(Services{});
  auto* maker = w.CreateObject("maker")->AddComponent<Recorder>(&j, "maker");
  bool made = false;
  // The flag limits this to one new object. Without it the second Step would create another and
  // put further Awake and OnEnable entries in the journal.
  maker->onUpdate = [&](Recorder&) {
    if (made) return;
    made = true;
    w.CreateObject("new")->AddComponent<Recorder>(&j, "new");
  };
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"maker.Awake", "maker.OnEnable", "maker.Start", "maker.Update", "new.Awake",
                        "new.OnEnable"}));
  j.clear();
  // All starts come before the updates of a frame, so new.Start precedes maker.Update although
  // maker was created first.
  w.Step(0.1f);
  EXPECT_EQ(j, (Journal{"new.Start", "maker.Update", "new.Update"}));
}

// ---------------- weak handles ----------------

TEST(EngineHandles, ReadAsNullOnceTheDestructionTookEffect) {
  Journal j;
  World w(Services{});
  GameObject* o = w.CreateObject("o");
  const Ref<GameObject> object = o;
  const Ref<Recorder> recorder = o->AddComponent<Recorder>(&j, "r");
  // Handles convert from derived to base type, and the converted handle must die together with the
  // original.
  const Ref<Component> asComponent = recorder;
  EXPECT_FALSE(Ref<GameObject>().operator bool());
  EXPECT_TRUE(Ref<GameObject>(nullptr).IsNull());

  // Destroy only requests the destruction. The handles stay valid until the end of the next Step,
  // then the object's handle and its component's handles go null together.
  w.Destroy(o);
  EXPECT_EQ(object.Get(), o) << "still there until the end of the frame";
  EXPECT_TRUE(recorder);
  EXPECT_TRUE(asComponent);
  w.Step(0.1f);
  EXPECT_FALSE(object);
  EXPECT_EQ(object.Get(), nullptr);
  EXPECT_FALSE(recorder);
  EXPECT_FALSE(asComponent);

  // New objects may reuse the slot; the old handle stays dead and equals none of them.
  for (int i = 0; i < 4; ++i) {
    GameObject* fresh = w.CreateObject("fresh");
    const Ref<Recorder> freshRecorder = fresh->AddComponent<Recorder>(&j, "f");
    EXPECT_FALSE(object);
    EXPECT_FALSE(recorder);
    EXPECT_NE(object, Ref<GameObject>(fresh));
    EXPECT_NE(recorder, freshRecorder);
  }
}

// Handles go null in place; the vector itself is not shortened, so whoever walks such a list must
// test each entry before using it.
TEST(EngineHandles, ListsKeepTheirDeadEntries) {
  World w(Services{});
  std::vector<Ref<GameObject>> list;
  for (int i = 0; i < 5; ++i) list.emplace_back(w.CreateObject("o" + std::to_string(i)));
  w.Destroy(list[1].Get());
  w.Destroy(list[3].Get());
  w.Step(0.1f);
  ASSERT_EQ(list.size(), 5u);
  std::vector<std::string> live;
  for (const auto& r : list)
    if (r) live.push_back(r->name);
  EXPECT_EQ(live, (std::vector<std::string>{"o0", "o2", "o4"}));
  EXPECT_EQ(list[1], list[1]) << "a dead entry still equals itself";
  // Both entries read as null but named different objects, so equality goes by the identity of the
  // handle and not by what Get() returns.
  EXPECT_NE(list[1], list[3]);
}

// ---------------- deferred destruction ----------------

TEST(EngineDestruction, UntilTheFrameEndsTheObjectIsStillThere) {
  Journal j;
  World w(Services{});
  GameObject* parent = w.CreateObject("parent");
  for (const char* n : {"a", "b", "c"}) w.CreateObject(n, parent)->AddComponent<Recorder>(&j, n);
  const Ref<GameObject> b = parent->GetChild(1);

  // Updates run in creation order, so killer must be created before watcher. Only then does
  // watcher look at the object in the same frame, after the request was made.
  auto* killer = w.CreateObject("killer")->AddComponent<Recorder>(&j, "killer");
  auto* watcher =
      w.CreateObject("watcher")->AddComponent<Recorder>(&j, "watcher");  // updates after the killer
  std::vector<std::string> seen;
  // Gets all starts and first updates done before the callbacks are set, so the next Step is the
  // only one in which they run.
  w.Step(0.1f);
  killer->onUpdate = [&](Recorder&) { w.Destroy(b.Get()); };
  watcher->onUpdate = [&](Recorder&) {
    if (!b) return;
    seen.push_back("pending " + std::to_string(b->destroyPending()));
    seen.push_back("children " + std::to_string(parent->childCount()));
    seen.push_back("child 1 " + parent->GetChild(1)->name);
    seen.push_back("component " + b->GetComponent<Recorder>()->label);
    seen.push_back("find " + std::string(w.Find("b") ? "yes" : "no"));
    int recorders = 0;
    // The comparison adds 1 for each Recorder labelled "b", so "of type 1" means the doomed
    // component is still listed, and only once.
    for (const Recorder* r : w.FindObjectsOfType<Recorder>()) recorders += r->label == "b";
    seen.push_back("of type " + std::to_string(recorders));
  };
  w.Step(0.1f);
  EXPECT_EQ(seen, (std::vector<std::string>{"pending 1", "children 3", "child 1 b", "component b", "find yes",
                                            "of type 1"}));
  EXPECT_FALSE(b);
  // At the end of the frame the siblings close up: of a, b, c at 0, 1, 2, c moves from index 2 to
  // 1.
  ASSERT_EQ(parent->childCount(), 2);
  EXPECT_EQ(parent->GetChild(1)->name, "c");
  EXPECT_EQ(parent->GetChild(1)->GetSiblingIndex(), 1);
  EXPECT_EQ(w.Find("b"), nullptr);
}

class Clock : public Component {
 public:
  explicit Clock(Journal* j) : journal(j) {}
  // Starts an endless sequence with a tick every 0.25 s and a single delayed call at 0.5 s, so one
  // object carries both kinds of pending work.
  void Go() {
    StartCoroutine(Tick());
    SPINDLE_INVOKE(Ring, 0.5f);
  }
  // The loop has no exit of its own. It stops when the component's object is destroyed, as the
  // grandchild's missing ticks show.
  Task Tick() {
    for (;;) {
      co_await Seconds(0.25);
      journal->push_back(gameObject()->name + " tick");
    }
  }
  void Ring() { journal->push_back(gameObject()->name + " ring"); }
  Journal* journal;
};

TEST(EngineDestruction, DescendantsGoAlongWithTheirSequencesAndDelayedCalls) {
  Journal j;
  World w(Services{});
  GameObject* root = w.CreateObject("root");
  GameObject* child = w.CreateObject("child", root);
  GameObject* grandchild = w.CreateObject("grandchild", child);
  GameObject* bystander = w.CreateObject("bystander");
  const std::vector<Ref<GameObject>> tree = {root, child, grandchild};
  const Ref<Clock> clock = grandchild->AddComponent<Clock>(&j);
  // The bystander starts its clock first, though its component was created second, and its tick is
  // the first in the journal.
  bystander->AddComponent<Clock>(&j)->Go();
  clock->Go();
  w.Destroy(root);
  w.Step(0.25f);  // the tick due in this frame still runs: the object goes at its end
  EXPECT_EQ(j, (Journal{"bystander tick", "grandchild tick"}));
  for (const auto& r : tree) EXPECT_FALSE(r);
  EXPECT_FALSE(clock);
  EXPECT_EQ(w.liveObjectCount(), 1u);
  j.clear();
  // These steps reach 0.5 s and 0.75 s. At 0.5 s the bystander's delayed call and its second tick
  // both fall due, with the delayed call first; at 0.75 s only a tick is due. The grandchild's
  // ring, also set for 0.5 s, must not appear.
  w.Step(0.25f);
  w.Step(0.25f);
  EXPECT_EQ(j, (Journal{"bystander ring", "bystander tick", "bystander tick"}));
}

/// Makes a new object as it is disabled.
class MakerOnDisable : public Component {
 public:
  explicit MakerOnDisable(Ref<GameObject>* out) : made(out) {}
  void OnDisable() override { *made = world().CreateObject("made during destruction"); }
  Ref<GameObject>* made;
};

TEST(EngineDestruction, ObjectMadeWhileOthersAreDestroyedSurvives) {
  World w(Services{});
  GameObject* a = w.CreateObject("a");
  GameObject* aChild = w.CreateObject("a child", a);
  GameObject* b = w.CreateObject("b");
  Ref<GameObject> made;
  b->AddComponent<MakerOnDisable>(&made);
  // a's flush frees both of its slots; b's OnDisable then makes an object that may take one.
  w.Destroy(a);
  w.Destroy(b);
  // The child already goes along with a, so by the time this request is handled its target is
  // gone. The order of the three calls matters: b's OnDisable has to run between the freeing of
  // the child's slot and this leftover request, which must not hit the new object.
  w.Destroy(aChild);
  w.Step(0.1f);
  ASSERT_FALSE(made.IsNull());
  EXPECT_TRUE(made) << "a new object is not taken along by an old request";
  EXPECT_EQ(w.liveObjectCount(), 1u);
}

/// Gives a new object a ticking component as it is disabled.
class TickerMakerOnDisable : public Component {
 public:
  explicit TickerMakerOnDisable(Ticker** out) : made(out) {}
  // Runs during the destruction at the end of a frame, so the new Ticker is added just after
  // components of other objects were removed.
  void OnDisable() override {
    *made = world().CreateObject("made during destruction")->AddComponent<Ticker>();
  }
  Ticker** made;
};

TEST(EngineDestruction, ComponentMadeWhileOthersAreDestroyedTicksOncePerFrame) {
  World w(Services{});
  GameObject* a = w.CreateObject("a");
  a->AddComponent<Ticker>();
  a->AddComponent<Ticker>();
  Ticker* made = nullptr;
  GameObject* b = w.CreateObject("b");
  b->AddComponent<TickerMakerOnDisable>(&made);
  // a goes first, so its two Tickers are already removed when b's OnDisable adds the new one. That
  // one is created at the end of the first frame and sees two more, hence 2 updates; ticking twice
  // per frame would give 4.
  w.Destroy(a);
  w.Destroy(b);
  w.Step(0.1f);
  ASSERT_NE(made, nullptr);
  w.Step(0.1f);
  w.Step(0.1f);
  EXPECT_EQ(made->updates, 2);
}

// ---------------- one frame ----------------

/// Counts its late ticks; some tick while the world is paused.
class LateTicker : public Component {
 public:
  void LateUpdate() override { ++lateUpdates; }
  int lateUpdates = 0;
};

// Of the three frames the middle one is paused. The component with updateWhilePaused ticks in all
// of them, the ordinary one in the first and third, and the disabled one in none.
TEST(EngineFrame, LateUpdateTicksOnlyWhileEnabledAndWhilePausedOnlyWhenAskedTo) {
  World w(Services{});
  auto* always = w.CreateObject("always")->AddComponent<LateTicker>();
  always->updateWhilePaused = true;
  auto* game = w.CreateObject("game")->AddComponent<LateTicker>();
  auto* off = w.CreateObject("off")->AddComponent<LateTicker>();
  off->SetEnabled(false);
  w.Step(0.1f);
  w.SetPaused(true);
  w.Step(0.1f);
  w.SetPaused(false);
  w.Step(0.1f);
  EXPECT_EQ(always->lateUpdates, 3);
  EXPECT_EQ(game->lateUpdates, 2);
  EXPECT_EQ(off->lateUpdates, 0);
}

class FrameProbe : public Component {
 public:
  explicit FrameProbe(Journal* j) : journal(j) {}
  void Start() override { Note("probe.Start"); }
  void Update() override {
    Note("probe.Update");
    // Update is noted before this check, so it shows up in both frames, while the setup below
    // happens in frame 1 alone.
    if (world().frame() != 1) return;
    // Everything set up here falls due in frame 2.
    victim = world().CreateObject("victim");
    victim->AddComponent<Recorder>(journal, "victim");
    world().CreateObject("late")->AddComponent<Recorder>(journal, "late");
    // A delay of zero still does not run in the frame that asked for it: the call comes in frame
    // 2, after that frame's updates.
    SPINDLE_INVOKE(Delayed, 0.0f);
    StartCoroutine(Sequence());
  }
  void Delayed() {
    Note("delayed");
    // Requested in the middle of frame 2. The sequence and LateUpdate, which come later in that
    // frame, must still see the victim.
    Destroy(victim);
  }
  Task Sequence() {
    co_await NextFrame();
    Note(victim ? "sequence, victim still there" : "sequence, victim gone");
  }
  void LateUpdate() override {
    if (world().frame() == 2) Note(victim ? "late update, victim still there" : "late update, victim gone");
  }
  // Stores the game time and step length next to each entry, so the test can check that they stay
  // the same through all the steps of a frame.
  void Note(const std::string& what) {
    journal->push_back(what);
    times.push_back(world().time());
    deltas.push_back(world().deltaTime());
  }
  Journal* journal;
  Ref<GameObject> victim;
  std::vector<double> times;
  std::vector<float> deltas;
};

TEST(EngineFrame, StartThenUpdateThenDelayedCallsThenSequencesThenLateUpdateThenDestruction) {
  Journal j;
  World w(Services{});
  auto* probe = w.CreateObject("probe")->AddComponent<FrameProbe>(&j);
  w.Step(0.25f);
  j.clear();
  // Frame 1 recorded a time and delta of 0.25. Those must go, since the loops below expect 0.25 +
  // 0.5 = 0.75 and a delta of 0.5 for every entry.
  probe->times.clear();
  probe->deltas.clear();
  w.Step(0.5f);
  EXPECT_EQ(j,
            (Journal{"victim.Start", "late.Start", "probe.Update", "victim.Update", "late.Update", "delayed",
                     "sequence, victim still there", "late update, victim still there", "victim.OnDisable"}));
  EXPECT_FALSE(probe->victim);
  // Game time is read once per frame: every step of the frame saw the same values.
  for (double t : probe->times) EXPECT_DOUBLE_EQ(t, 0.75);
  for (float d : probe->deltas) EXPECT_FLOAT_EQ(d, 0.5f);
  EXPECT_EQ(w.frame(), 2);
  EXPECT_DOUBLE_EQ(w.time(), 0.75);
}

}  // namespace
}  // namespace spindle
