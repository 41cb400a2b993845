// Scene objects: world transforms through parents, re-parenting that keeps the world
// pose, Euler angles in z-x-y order, sibling order, templates, component look-ups and
// scene loading with survivors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine.h"

namespace spindle {
namespace {

::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected, float eps = 1e-4f) {
  if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(eps))))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << actual.x << ", " << actual.y << ", " << actual.z << "), want (" << expected.x << ", "
         << expected.y << ", " << expected.z << ")";
}

/// Difference of two angles in degrees, folded into [-180, 180).
float AngleDiff(float a, float b) { return std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f; }

struct Pose {
  glm::vec3 position{0.0f};
  glm::vec3 euler{0.0f};
  glm::vec3 scale{1.0f};
};

/// Nested objects, root first; returns the innermost.
GameObject* MakeChain(World& w, const std::vector<Pose>& chain) {
  GameObject* parent = nullptr;
  for (size_t i = 0; i < chain.size(); ++i) {
    GameObject* o = w.CreateObject("link" + std::to_string(i), parent);
    o->localPosition = chain[i].position;
    o->SetLocalEulerAngles(chain[i].euler);
    o->localScale = chain[i].scale;
    parent = o;
  }
  return parent;
}

class Marker : public Component {
 public:
  explicit Marker(std::string l) : label(std::move(l)) {}
  std::string label;
};

/// Records, at Awake, what the template's tree looked like.
class TreeProbe : public Component {
 public:
  void Awake() override {
    childrenAtAwake = gameObject()->childCount();
    const Marker* m = gameObject()->GetComponentInChildren<Marker>();
    markerAtAwake = m ? m->label : "";
  }
  int childrenAtAwake = -1;
  std::string markerAtAwake;
};

// ---------------- transforms ----------------

struct ChainCase {
  const char* name;
  std::vector<Pose> chain;  // root first; the last entry is the object under test
  glm::vec3 world;
};

TEST(EngineTransform, WorldPositionComesThroughEveryParent) {
  const std::vector<ChainCase> cases = {
      {"no parent", {{{1, 2, 3}}}, {1, 2, 3}},
      {"translated parent", {{{1, 2, 3}}, {{1, 0, 0}}}, {2, 2, 3}},
      {"parent turned about y", {{{0, 0, 0}, {0, 90, 0}}, {{1, 0, 0}}}, {0, 0, -1}},
      {"parent turned about x", {{{0, 0, 0}, {90, 0, 0}}, {{0, 1, 0}}}, {0, 0, 1}},
      {"parent turned about z", {{{0, 0, 0}, {0, 0, 90}}, {{1, 0, 0}}}, {0, 1, 0}},
      {"scaled parent", {{{0, 1, 0}, {0, 0, 0}, {2, 2, 2}}, {{1, 1, 0}}}, {2, 3, 0}},
      {"three levels", {{{10, 0, 0}, {0, 90, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, {11, 0, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w(Services{});
    GameObject* leaf = MakeChain(w, c.chain);
    EXPECT_TRUE(Near(leaf->position(), c.world));
    // Setting the world position is the inverse: a sibling put there gets the same local position.
    GameObject* sibling = w.CreateObject("sibling", leaf->parent());
    sibling->SetPosition(c.world);
    EXPECT_TRUE(Near(sibling->localPosition, c.chain.back().position));
  }
}

TEST(EngineTransform, EulerAnglesApplyZThenXThenY) {
  struct Case {
    glm::vec3 euler, in, out;
  };
  // Each case gives a different result in any other order of the three turns.
  const std::vector<Case> cases = {
      {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
      {{30, 0, 0}, {0, 0, 1}, {0, -0.5f, 0.8660254f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    World w(Services{});
    GameObject* o = w.CreateObject("o");
    o->SetEulerAngles(c.euler);
    EXPECT_TRUE(Near(o->rotation() * c.in, c.out));
  }
}

TEST(EngineTransform, EulerAnglesReadBackAsSet) {
  struct Case {
    glm::vec3 set, read;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 0}},         {{10, 20, 30}, {10, 20, 30}},       {{45, 200, 300}, {45, 200, 300}},
      {{350, 10, 5}, {350, 10, 5}},   {{-30, -60, -90}, {330, 300, 270}}, {{80, 170, 260}, {80, 170, 260}},
      {{0, 720 + 15, 0}, {0, 15, 0}},
  };
  const std::vector<Pose> parents = {{}, {{1, 2, 3}, {20, 70, -40}}};
  for (const auto& parentPose : parents)
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "set " << c.set.x << " " << c.set.y << " " << c.set.z
                                        << " under parent " << parentPose.euler.y);
      World w(Services{});
      GameObject* parent = MakeChain(w, {parentPose});
      GameObject* o = w.CreateObject("o", parent);
      o->SetEulerAngles(c.set);
      const glm::vec3 world = o->eulerAngles();
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(world[k], 0.0f);
        EXPECT_LT(world[k], 360.0f);
        EXPECT_NEAR(AngleDiff(world[k], c.read[k]), 0.0f, 1e-2f) << "axis " << k;
      }
      o->SetLocalEulerAngles(c.set);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(AngleDiff(o->localEulerAngles()[k], c.read[k]), 0.0f, 1e-2f);
    }
}

TEST(EngineTransform, AnglesReadAtGimbalLockDescribeTheSameRotation) {
  World w(Services{});
  GameObject* o = w.CreateObject("o");
  GameObject* copy = w.CreateObject("copy");
  for (const glm::vec3 set : {glm::vec3(90, 30, 40), glm::vec3(-90, 10, 75), glm::vec3(270, 200, 5)}) {
    o->SetEulerAngles(set);
    copy->SetEulerAngles(o->eulerAngles());
    for (const glm::vec3 v : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
      EXPECT_TRUE(Near(copy->rotation() * v, o->rotation() * v, 1e-3f));
  }
}

TEST(EngineTransform, RotateAndMoveAlongOwnAndWorldAxes) {
  World w(Services{});
  GameObject* o = w.CreateObject("o");
  o->localPosition = {1, 0, 0};
  o->RotateAround({0, 0, 0}, {0, 1, 0}, 90);
  EXPECT_TRUE(Near(o->position(), {0, 0, -1}));
  EXPECT_TRUE(Near(o->rotation() * glm::vec3(1, 0, 0), {0, 0, -1}));  // turned with the orbit
  o->Translate({0, 0, 1});                                            // own z now points along world +x
  EXPECT_TRUE(Near(o->position(), {1, 0, -1}));
  o->Translate({0, 0, 1}, Space::World);  // along world z, whatever the object's turn
  EXPECT_TRUE(Near(o->position(), {1, 0, 0}));
  GameObject* held = w.CreateObject("held", w.CreateObject("turned holder"));
  held->parent()->SetEulerAngles({0, 90, 0});
  held->parent()->localScale = {2, 2, 2};
  held->Translate({0, 0, 1}, Space::World);  // the holder's turn and scale change nothing
  EXPECT_TRUE(Near(held->position(), {0, 0, 1}));

  GameObject* r = w.CreateObject("r");
  r->SetEulerAngles({0, 90, 0});
  r->Rotate({90, 0, 0}, Space::Self);  // about its own x, which points along world -z
  EXPECT_TRUE(Near(r->up(), {1, 0, 0}));
  r->SetEulerAngles({0, 90, 0});
  r->Rotate({90, 0, 0}, Space::World);  // about world x
  EXPECT_TRUE(Near(r->up(), {0, 0, 1}));
}

TEST(EngineTransform, SetParentKeepsTheWorldPose) {
  const std::vector<std::pair<const char*, std::vector<Pose>>> parents = {
      {"translated", {{{5, 0, 0}}}},
      {"turned", {{{0, 0, 0}, {0, 90, 0}}}},
      {"scaled", {{{1, 1, 1}, {0, 0, 0}, {2, 2, 2}}}},
      {"nested", {{{0, 3, 0}, {0, 45, 0}}, {{1, 0, 0}, {0, 0, 30}, {0.5f, 0.5f, 0.5f}}}},
  };
  const glm::vec3 pos{1, 2, 3};
  const glm::vec3 euler{0, 30, 10};
  for (const auto& [name, chain] : parents) {
    SCOPED_TRACE(name);
    World w(Services{});
    GameObject* parent = MakeChain(w, chain);
    GameObject* o = w.CreateObject("o");
    o->SetPosition(pos);
    o->SetEulerAngles(euler);
    const glm::vec3 forward = o->rotation() * glm::vec3(0, 0, 1);
    const glm::vec3 sizeBefore = o->lossyScale();

    o->SetParent(parent);
    EXPECT_EQ(o->parent(), parent);
    EXPECT_EQ(parent->GetChild(parent->childCount() - 1), o);
    EXPECT_TRUE(Near(o->position(), pos));
    EXPECT_TRUE(Near(o->rotation() * glm::vec3(0, 0, 1), forward));
    EXPECT_TRUE(Near(o->lossyScale(), sizeBefore));

    o->SetParent(nullptr);
    EXPECT_EQ(o->parent(), nullptr);
    EXPECT_TRUE(Near(o->position(), pos));
    EXPECT_TRUE(Near(o->localPosition, pos));

    // Asked not to keep it, the local pose stays and the world one moves with the parent.
    o->SetParent(parent, false);
    EXPECT_TRUE(Near(o->localPosition, pos));
    EXPECT_FALSE(Near(o->position(), pos));
  }
}

// The world pose is kept between reads; every change above an object must still reach it.
TEST(EngineTransform, AChangeAboveAnObjectReachesItsWorldPoseAfterItWasRead) {
  struct Case {
    const char* name;
    std::function<void(GameObject& root, GameObject& middle, GameObject& other)> change;
    glm::vec3 leafPosition;
    glm::vec3 leafForward;  // the leaf's own +z in the world
  };
  // root at (1, 0, 0), middle at (0, 1, 0) under it, leaf at (0, 0, 1) under that: the leaf
  // stands at (1, 1, 1) facing +z. `other` is a second root at (0, 5, 0), read as often.
  const std::vector<Case> cases = {
      {"root moved",
       [](GameObject& r, GameObject&, GameObject&) {
         r.localPosition = {3, 0, 0};
       },
       {3, 1, 1},
       {0, 0, 1}},
      {"root turned",
       [](GameObject& r, GameObject&, GameObject&) {
         r.SetLocalEulerAngles({0, 90, 0});
       },
       {2, 1, 0},
       {1, 0, 0}},
      {"root scaled",
       [](GameObject& r, GameObject&, GameObject&) { r.localScale = glm::vec3(2.0f); },
       {1, 2, 2},
       {0, 0, 1}},
      {"root turned about a point",
       [](GameObject& r, GameObject&, GameObject&) {
         r.RotateAround({0, 0, 0}, {0, 0, 1}, 90);
       },
       {-1, 1, 1},
       {0, 0, 1}},
      {"middle placed in the world",
       [](GameObject&, GameObject& m, GameObject&) {
         m.SetPosition({0, 0, 0});
       },
       {0, 0, 1},
       {0, 0, 1}},
      {"middle turned in the world",
       [](GameObject&, GameObject& m, GameObject&) {
         m.SetEulerAngles({0, -90, 0});
       },
       {0, 1, 0},
       {-1, 0, 0}},
      {"middle moved to the scene root keeping its pose",
       [](GameObject&, GameObject& m, GameObject&) { m.SetParent(nullptr); },
       {1, 1, 1},
       {0, 0, 1}},
      {"middle moved to the scene root as it stands",
       [](GameObject&, GameObject& m, GameObject&) { m.SetParent(nullptr, false); },
       {0, 1, 1},
       {0, 0, 1}},
      {"middle moved under another root as it stands",
       [](GameObject&, GameObject& m, GameObject& o) { m.SetParent(&o, false); },
       {0, 6, 1},
       {0, 0, 1}},
      {"middle moved under another root, then that root moved",
       [](GameObject&, GameObject& m, GameObject& o) {
         m.SetParent(&o);
         o.localPosition = {0, 6, 0};
       },
       {1, 2, 1},
       {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(Services{});
    GameObject* root = MakeChain(w, {{{1, 0, 0}}});
    GameObject* middle = w.CreateObject("middle", root);
    middle->localPosition = {0, 1, 0};
    GameObject* leaf = w.CreateObject("leaf", middle);
    leaf->localPosition = {0, 0, 1};
    GameObject* other = MakeChain(w, {{{0, 5, 0}}});
    // Read everything once so that every pose has been built before the change.
    for (GameObject* o : {root, middle, leaf, other}) {
      (void)o->localToWorld();
      (void)o->rotation();
    }
    leaf->SetPosition({1, 1, 1});  // and the way back from the world into the middle's space
    ASSERT_TRUE(Near(leaf->position(), {1, 1, 1}));

    c.change(*root, *middle, *other);
    EXPECT_TRUE(Near(leaf->position(), c.leafPosition));
    EXPECT_TRUE(Near(glm::vec3(leaf->localToWorld()[3]), c.leafPosition));
    EXPECT_TRUE(Near(leaf->rotation() * glm::vec3(0, 0, 1), c.leafForward));
    // Placing the leaf in the world goes through its parent's pose as it is now.
    leaf->SetPosition({4, 4, 4});
    EXPECT_TRUE(Near(leaf->position(), {4, 4, 4}));
    EXPECT_TRUE(Near(glm::vec3(middle->localToWorld() * glm::vec4(leaf->localPosition, 1.0f)), {4, 4, 4}));
  }
}

TEST(EngineTransform, AnObjectInADestroyedObjectsSlotStartsFromItsOwnPose) {
  World w(Services{});
  GameObject* tower = MakeChain(w, {{{5, 0, 0}, {0, 90, 0}}});
  GameObject* sphere = w.CreateObject("sphere", tower);
  sphere->localPosition = {0, 1, 0};
  ASSERT_TRUE(Near(sphere->position(), {5, 1, 0}));
  const uint32_t towerSlot = tower->index(), sphereSlot = sphere->index();
  w.Destroy(tower);
  w.Step(1.0f / 60.0f);

  // The freed slots are handed out again, to objects with poses of their own.
  GameObject* a = w.CreateObject("a");
  GameObject* b = w.CreateObject("b", a);
  ASSERT_TRUE((a->index() == towerSlot || a->index() == sphereSlot) &&
              (b->index() == towerSlot || b->index() == sphereSlot));
  b->localPosition = {0, 1, 0};
  EXPECT_TRUE(Near(b->position(), {0, 1, 0}));
  EXPECT_TRUE(Near(b->rotation() * glm::vec3(1, 0, 0), {1, 0, 0}));
  a->localPosition = {-2, 0, 0};
  EXPECT_TRUE(Near(b->position(), {-2, 1, 0}));
}

TEST(EngineHierarchy, AnObjectMadeAfterOthersWereDestroyedStartsAsNew) {
  World w(Services{});
  w.RegisterScene("empty", [](World&) {});
  // Objects with everything an object can carry, then destroyed.
  std::vector<GameObject*> old;
  for (int i = 0; i < 6; ++i) {
    GameObject* o = w.CreateObject("old" + std::to_string(i));
    o->tag = "Red";
    o->layer = 3;
    o->localPosition = {1, 2, 3};
    o->localRotation = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
    o->localScale = {2, 2, 2};
    o->AddComponent<Marker>("old");
    w.CreateObject("child", o)->AddComponent<Marker>("old child");
    if (i % 2) o->SetActive(false);
    if (i % 3 == 0) w.DontDestroyOnLoad(o);
    old.push_back(o);
  }
  for (GameObject* o : old) w.Destroy(o);
  w.Step(0.1f);

  std::vector<Ref<GameObject>> made;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    GameObject* o = w.CreateObject("new");
    made.push_back(o->ref());
    EXPECT_TRUE(o->activeSelf() && o->activeInHierarchy());
    EXPECT_FALSE(o->destroyPending());
    EXPECT_EQ(o->tag, "");
    EXPECT_EQ(o->layer, 0);
    EXPECT_EQ(o->parent(), nullptr);
    EXPECT_EQ(o->childCount(), 0);
    EXPECT_TRUE(o->componentIndices().empty());
    EXPECT_EQ(o->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(o->localPosition, glm::vec3(0.0f));
    EXPECT_EQ(o->localRotation, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(o->localScale, glm::vec3(1.0f));
    EXPECT_EQ(o->lossyScale(), glm::vec3(1.0f));
    EXPECT_EQ(o->position(), glm::vec3(0.0f));
    // What it carries now is all a look-up finds: nothing of the components the slot's object had.
    const TreeProbe* probe = o->AddComponent<TreeProbe>();
    EXPECT_EQ(o->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(o->GetComponent<TreeProbe>(), probe);
  }
  EXPECT_EQ(w.FindObjectsOfType<Marker>().size(), 0u);
  // None of them is marked to outlive a scene load.
  w.LoadScene("empty");
  w.Step(0.1f);
  for (const Ref<GameObject>& r : made) EXPECT_FALSE(r);
  EXPECT_EQ(w.liveObjectCount(), 0u);
}

// ---------------- hierarchy ----------------

TEST(EngineHierarchy, SiblingIndexMovesAChildWithinItsParent) {
  struct Case {
    int from, to;
    std::string order;
  };
  const std::vector<Case> cases = {
      {0, 2, "bcad"}, {3, 0, "dabc"}, {1, 1, "abcd"}, {1, 99, "acdb"}, {2, -5, "cabd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    World w(Services{});
    GameObject* parent = w.CreateObject("parent");
    for (const char* n : {"a", "b", "c", "d"}) w.CreateObject(n, parent);
    GameObject* moved = parent->GetChild(c.from);
    moved->SetSiblingIndex(c.to);
    std::string order;
    for (int i = 0; i < parent->childCount(); ++i) {
      order += parent->GetChild(i)->name;
      EXPECT_EQ(parent->GetChild(i)->GetSiblingIndex(), i);
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST(EngineHierarchy, ReparentingOntoADescendantIsRefused) {
  World w(Services{});
  GameObject* a = w.CreateObject("a");
  GameObject* b = w.CreateObject("b", a);
  a->SetParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);
  a->SetParent(a);
  EXPECT_EQ(a->parent(), nullptr);
}

TEST(EngineHierarchy, InstantiateAppendsAsLastChild) {
  World w(Services{});
  const Prefab prefab{"thing", nullptr};
  GameObject* parent = w.CreateObject("parent");
  w.CreateObject("first", parent);
  w.CreateObject("second", parent);
  GameObject* made = w.Instantiate(prefab, parent);
  EXPECT_EQ(made->name, "thing");
  EXPECT_EQ(parent->childCount(), 3);
  EXPECT_EQ(parent->GetChild(2), made);
  EXPECT_EQ(made->GetSiblingIndex(), 2);
  // Moved to the front, then a new one still goes last.
  made->SetSiblingIndex(0);
  GameObject* next = w.Instantiate(prefab, parent);
  EXPECT_EQ(parent->GetChild(3), next);
  // At the scene root it is the last root.
  GameObject* root = w.Instantiate(prefab);
  EXPECT_EQ(w.Roots().back(), root);
}

TEST(EngineHierarchy, TemplateTreeIsWholeBeforeAnyAwake) {
  World w(Services{});
  // The root's component is added before its children exist.
  const Prefab prefab{"tree", [](GameObject& root) {
                        root.AddComponent<TreeProbe>();
                        GameObject* a = root.world().CreateObject("a", &root);
                        root.world().CreateObject("b", &root);
                        a->AddComponent<Marker>("inner");
                      }};
  GameObject* made = w.Instantiate(prefab);
  const auto* probe = made->GetComponent<TreeProbe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->childrenAtAwake, 2);
  EXPECT_EQ(probe->markerAtAwake, "inner");
}

TEST(EngineHierarchy, GetComponentInChildrenLooksAtItselfThenDepthFirst) {
  // root ─┬ a (inactive)
  //       ├ b ── b1
  //       └ c
  struct Case {
    const char* name;
    std::vector<std::string> marked;
    bool includeInactive;
    bool cFirst;  // c moved to the front of root's children
    std::string found;
  };
  const std::vector<Case> cases = {
      {"a child's subtree before the next child", {"b1", "c"}, false, false, "b1"},
      {"the object itself first", {"root", "b1", "c"}, false, false, "root"},
      {"follows child order", {"b1", "c"}, false, true, "c"},
      {"skips inactive children", {"a", "c"}, false, false, "c"},
      {"inactive children on request", {"a", "c"}, true, false, "a"},
      {"nothing to find", {}, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w(Services{});
    GameObject* root = w.CreateObject("root");
    GameObject* a = w.CreateObject("a", root);
    GameObject* b = w.CreateObject("b", root);
    GameObject* b1 = w.CreateObject("b1", b);
    GameObject* cc = w.CreateObject("c", root);
    a->SetActive(false);
    for (GameObject* o : {root, a, b, b1, cc})
      if (std::find(c.marked.begin(), c.marked.end(), o->name) != c.marked.end())
        o->AddComponent<Marker>(o->name);
    if (c.cFirst) cc->SetSiblingIndex(0);
    const Marker* m = root->GetComponentInChildren<Marker>(c.includeInactive);
    EXPECT_EQ(m ? m->label : "", c.found);
  }
}

TEST(EngineHierarchy, FindObjectsOfTypeSeesActiveObjectsOnly) {
  World w(Services{});
  w.CreateObject("active")->AddComponent<Marker>("active");
  w.CreateObject("disabled component")->AddComponent<Marker>("disabled component")->SetEnabled(false);
  GameObject* off = w.CreateObject("inactive");
  off->AddComponent<Marker>("inactive");
  off->SetActive(false);
  GameObject* hidden = w.CreateObject("hidden parent");
  w.CreateObject("under inactive", hidden)->AddComponent<Marker>("under inactive");
  hidden->SetActive(false);
  GameObject* late = w.CreateObject("late");
  late->AddComponent<Marker>("late");

  auto labels = [&] {
    std::vector<std::string> out;
    for (const Marker* m : w.FindObjectsOfType<Marker>()) out.push_back(m->label);
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"active", "disabled component", "late"}));
  hidden->SetActive(true);
  EXPECT_EQ(labels(), (std::vector<std::string>{"active", "disabled component", "under inactive", "late"}));
  EXPECT_EQ(w.Find("under inactive")->name, "under inactive");
  EXPECT_EQ(w.Find("inactive"), nullptr);
}

class Animal : public Component {
 public:
  explicit Animal(std::string n) : label(std::move(n)) {}
  std::string label;
};
class Dog : public Animal {
 public:
  using Animal::Animal;
};
class Cat final : public Animal {
 public:
  using Animal::Animal;
};

TEST(EngineHierarchy, SearchesByClassFindThatClassInCreationOrderAsObjectsComeAndGo) {
  World w(Services{});
  auto add = [&](auto* kind, const std::string& name) {
    using K = std::remove_pointer_t<decltype(kind)>;
    GameObject* o = w.CreateObject(name);
    o->AddComponent<Marker>(name);
    return o->AddComponent<K>(name);
  };
  auto labels = [&](auto* kind) {
    using K = std::remove_pointer_t<decltype(kind)>;
    std::string out;
    for (const K* k : w.FindObjectsOfType<K>()) out += k->label + " ";
    return out;
  };
  Animal* const animal = nullptr;
  Dog* const dog = nullptr;
  Cat* const cat = nullptr;
  Marker* const marker = nullptr;
  Dog* d1 = add(dog, "d1");
  EXPECT_EQ(labels(animal), "");  // a Dog is not looked up as an Animal
  add(animal, "a1");
  add(cat, "c1");
  add(dog, "d2");
  add(animal, "a2");
  EXPECT_EQ(labels(animal), "a1 a2 ");
  EXPECT_EQ(labels(dog), "d1 d2 ");
  EXPECT_EQ(labels(cat), "c1 ");
  EXPECT_EQ(labels(marker), "d1 a1 c1 d2 a2 ");
  GameObject* a1 = w.Find("a1");
  EXPECT_EQ(w.Find("c1")->GetComponent<Animal>(), nullptr);
  EXPECT_EQ(a1->GetComponent<Dog>(), nullptr);
  EXPECT_EQ(a1->GetComponent<Animal>()->label, "a1");

  w.Destroy(d1->gameObject());
  EXPECT_EQ(labels(dog), "d1 d2 ");  // until the frame ends
  w.Step(0.1f);
  EXPECT_EQ(labels(dog), "d2 ");
  EXPECT_EQ(labels(marker), "a1 c1 d2 a2 ");
  a1->SetActive(false);
  add(dog, "d3");  // in the freed places, still after the older ones
  add(animal, "a3");
  EXPECT_EQ(labels(dog), "d2 d3 ");
  EXPECT_EQ(labels(animal), "a2 a3 ");
  EXPECT_EQ(labels(marker), "c1 d2 a2 d3 a3 ");
}

// ---------------- scenes ----------------

class SceneProbe : public Component {
 public:
  explicit SceneProbe(std::vector<std::string>* j) : journal(j) {}
  void Awake() override { journal->push_back(gameObject()->name + ".Awake"); }
  void Start() override { journal->push_back(gameObject()->name + ".Start"); }
  void Update() override { ++updates; }
  std::vector<std::string>* journal;
  int updates = 0;
};

TEST(EngineScenes, LoadingReplacesTheSceneAtTheEndOfTheFrameAndKeepsSurvivors) {
  for (const bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "by name" : "by index");
    std::vector<std::string> journal;
    World w(Services{});
    w.RegisterScene("Menu", [&](World& world) {
      world.CreateObject("menu")->AddComponent<SceneProbe>(&journal);
      world.CreateObject("menu child", world.Find("menu"));
    });
    w.RegisterScene("Level",
                    [&](World& world) { world.CreateObject("level")->AddComponent<SceneProbe>(&journal); });
    w.LoadSceneNow(0);
    EXPECT_EQ(w.sceneIndex(), 0);
    GameObject* keeper = w.CreateObject("keeper");
    w.CreateObject("keeper child", keeper)->AddComponent<Marker>("kept");
    auto* keeperProbe = keeper->AddComponent<SceneProbe>(&journal);
    w.DontDestroyOnLoad(keeper->GetChild(0));  // marking a child keeps its whole root
    w.Step(0.1f);
    const Ref<GameObject> menu = w.Find("menu");
    const Ref<GameObject> menuChild = w.Find("menu child");
    ASSERT_TRUE(menu);
    journal.clear();

    if (byName)
      w.LoadScene("Level");
    else
      w.LoadScene(1);
    EXPECT_TRUE(menu) << "the old scene stays until the frame ends";
    EXPECT_EQ(w.sceneIndex(), 0);
    w.Step(0.1f);
    EXPECT_FALSE(menu);
    EXPECT_FALSE(menuChild);
    EXPECT_EQ(w.sceneIndex(), 1);
    ASSERT_NE(w.Find("level"), nullptr);
    ASSERT_NE(w.Find("keeper"), nullptr);
    EXPECT_NE(w.Find("keeper")->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"level.Awake"}));

    const int keeperUpdates = keeperProbe->updates;
    w.Step(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"level.Awake", "level.Start"}))
        << "the survivor does not start again";
    EXPECT_EQ(keeperProbe->updates, keeperUpdates + 1);
  }
}

TEST(EngineScenes, UnknownSceneIsAnErrorAndChangesNothing) {
  World w(Services{});
  w.RegisterScene("Menu", [](World& world) { world.CreateObject("menu"); });
  w.LoadSceneNow(0);
  w.log.Take();
  w.LoadScene("Nowhere");
  w.LoadScene(3);
  w.LoadScene(-1);
  w.Step(0.1f);
  const auto lines = w.log.Take();
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) EXPECT_EQ(l.level, LogLine::Level::Error) << l.text;
  EXPECT_NE(lines[0].text.find("Nowhere"), std::string::npos);
  EXPECT_EQ(w.sceneIndex(), 0);
  EXPECT_NE(w.Find("menu"), nullptr);
  EXPECT_EQ(w.liveObjectCount(), 1u);
}

}  // namespace
}  // namespace spindle
