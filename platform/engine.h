#pragma once
// The engine core: scene objects with transforms, components with their lifecycle,
// weak handles, deferred destruction, frame sequences, delayed calls, templates and
// scene loading, all driven by World::Step in one fixed frame order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/coroutine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/services.h"

namespace spindle {

class World;
class GameObject;
class Component;

/// Weak handle to a scene object or a component: index + generation. It reads as null
/// once the destruction of its target has taken effect (at the end of the frame of Destroy).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p);  // NOLINT: handles are made from live pointers freely
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& o) : world_(o.world_), index_(o.index_), gen_(o.gen_) {}

  /// The target, or nullptr once it is gone. Never keep the pointer past the frame.
  T* Get() const;
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  /// Same target (dead handles of one target still compare equal to each other).
  bool operator==(const Ref& o) const { return index_ == o.index_ && gen_ == o.gen_ && world_ == o.world_; }
  bool operator!=(const Ref& o) const { return !(*this == o); }
  bool IsNull() const { return gen_ == 0; }
  uint32_t index() const { return index_; }
  uint32_t generation() const { return gen_; }

 private:
  template <class U>
  friend class Ref;
  World* world_ = nullptr;
  uint32_t index_ = 0, gen_ = 0;
};

/// A template: a factory that builds an object tree under a fresh root.
struct Prefab {
  std::string name;
  std::function<void(GameObject& root)> build;
};
using PrefabRef = std::shared_ptr<const Prefab>;

enum class Space { Self, World };

/// Whether two floats or float vectors hold the same bits, word by word (no call to memcmp):
/// what a value worked out from them once can be kept while they stay the same.
template <class V>
inline bool SameBits(const V& a, const V& b) {
  constexpr size_t n = sizeof(V) / sizeof(uint32_t);
  static_assert(sizeof(V) == n * sizeof(uint32_t));
  uint32_t x[n], y[n];
  std::memcpy(x, &a, sizeof(V));
  std::memcpy(y, &b, sizeof(V));
  uint32_t diff = 0;
  for (size_t i = 0; i < n; ++i) diff |= x[i] ^ y[i];
  return diff == 0;
}

/// The rotation of Euler angles in degrees, applied z, x, then y (as every Euler angle here is).
glm::quat FromEuler(const glm::vec3& degrees);

/// A node of the scene: name, tag, layer, active flag, parent, ordered children, a
/// local position/rotation/scale and components.
class GameObject {
 public:
  std::string name;
  std::string tag;
  int layer = 0;

  World& world() const { return *world_; }
  Ref<GameObject> ref() { return Ref<GameObject>(this); }
  uint32_t index() const { return index_; }

  // Activity.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool value);
  /// Destruction was requested and takes effect at the end of the frame.
  bool destroyPending() const { return destroyPending_; }

  // Hierarchy.
  GameObject* parent() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int i) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  /// Re-parents; with worldPositionStays the world position and rotation are kept.
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  GameObject* root();

  // Transform. Rotations are quaternions inside; Euler angles are degrees, applied z, x, then y.
  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};
  /// The world matrix; kept from one call to the next while neither the local pose nor a parent's
  /// world pose changes.
  glm::mat4 localToWorld() const { return Pose().matrix; }
  /// Product of the scales up the chain (no shear).
  glm::vec3 lossyScale() const;
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& world);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  /// Rotates by Euler angles about the object's own axes (Space::Self) or the world axes.
  void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
  /// The same by a rotation already made from Euler angles (`FromEuler`).
  void Rotate(const glm::quat& turn, Space space = Space::Self);
  /// Rotates position and orientation about a world point and world axis.
  void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
  /// Moves by an offset given along the object's own axes (Space::Self) or the world axes.
  void Translate(const glm::vec3& offset, Space space = Space::Self);

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  /// The first component added as exactly the class T (a component of a class derived from T
  /// is not one): look-ups compare a key per class, so the engine needs no run-time type
  /// information and the browser build leaves it out.
  template <class T>
  T* GetComponent() const;
  /// Itself first, then descendants depth-first in child order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  const std::vector<uint32_t>& componentIndices() const { return components_; }

 private:
  friend class World;
  // The look-ups by a class's key, written once for every class.
  Component* ComponentByKey(const void* key) const;
  Component* ComponentInChildrenByKey(const void* key, bool includeInactive) const;
  World* world_ = nullptr;
  uint32_t index_ = 0;
  bool active_ = true;
  bool destroyPending_ = false;
  bool dontDestroyOnLoad_ = false;
  uint32_t parent_ = 0;  // slot index; 0 is the scene root
  std::vector<uint32_t> children_;
  std::vector<uint32_t> components_;
  // The class key of each of components_, beside it: a look-up by class reads this list and
  // only the component it finds, not every component of the object.
  std::vector<const void*> componentKeys_;

  // The world pose as last built, with what it was built from. The local pose is public and
  // written directly, so it is compared with the copy here rather than flagged by its writers;
  // a parent's rebuild gives it a new stamp, which its children see as their parent having moved.
  struct WorldPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    uint64_t parentStamp = 0;  // the parent's stamp when this was built; 0 without a parent
    uint64_t stamp = 0;        // unique in the world for every build; 0 when never built
    glm::mat4 matrix{1.0f};
    glm::quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::mat4 inverse{1.0f};
    bool inverseBuilt = false;
    uint64_t checkedIn = 0;  // the World::StillPoses pass that last found it current
  };
  mutable WorldPose pose_;
  const WorldPose& Pose() const;
  const glm::mat4& WorldToLocal() const;
};

/// Base of every game class attached to a scene object.
class Component {
 public:
  virtual ~Component() = default;
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  /// Per frame after the frame's delayed calls and sequences, before deferred destruction:
  /// for work that must see (and be seen at) the end of the frame.
  virtual void LateUpdate() {}

  GameObject* gameObject() const;
  World& world() const { return *world_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  /// Enabled and on an active object.
  bool isActiveAndEnabled() const;
  uint32_t index() const { return index_; }
  /// Ticks also while the world is paused (the UI's own upkeep, such as following the window's
  /// shape); every other component's Update waits with game time.
  bool updateWhilePaused = false;

  template <class T>
  T* GetComponent() const {
    return gameObject()->GetComponent<T>();
  }

  /// Ends every frame sequence of this component (a level given up mid-turn, say).
  void StopAllCoroutines();
  /// Drops every delayed call of this component not made yet.
  void CancelInvoke();

 protected:
  /// Starts a frame sequence owned by this component; its first step runs now.
  void StartCoroutine(Task task);
  /// Calls a member of this component `delay` seconds from now; `name` is kept for the log.
  template <class C>
  void Invoke(void (C::*method)(), float delay, const char* name);

  GameObject* Instantiate(const Prefab& prefab, GameObject* parent = nullptr) const;
  GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                          GameObject* parent = nullptr) const;
  void Destroy(GameObject* object) const;
  void Destroy(const Ref<GameObject>& object) const { Destroy(object.Get()); }
  void DontDestroyOnLoad(GameObject* object) const;
  float deltaTime() const;
  const InputState& input() const;
  Log& log() const;

 private:
  friend class World;
  friend class GameObject;
  World* world_ = nullptr;
  uint32_t index_ = 0;
  uint32_t object_ = 0;
  uint64_t serial_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool queuedToStart_ = false;  ///< in World::startQueue_
  bool onEnableCalled_ = false;
  bool dead_ = false;
  const void* type_ = nullptr;  ///< the class it was added as, for exact-type look-ups
  bool ticks_ = true;  ///< its class overrides Update (components that do not are never visited per frame)
  bool lateTicks_ = false;  ///< its class overrides LateUpdate
};

/// Shorthand for a delayed call that keeps the member's name for the log.
#define SPINDLE_INVOKE(Method, Delay) \
  this->Invoke(&std::remove_pointer_t<decltype(this)>::Method, (Delay), #Method)

/// Builds one scene's objects into a world.
using SceneBuilder = std::function<void(World&)>;

/// Services the host hands the engine.
struct Services {
  ISettingsStore* settings = nullptr;
  IResources* resources = nullptr;
  IAudio* audio = nullptr;
  class IAdsSdk* ads = nullptr;
  IHaptics* haptics = nullptr;  ///< none: the device does not vibrate
};

/// The engine: owns every scene object and component and runs the frame.
class World {
 public:
  explicit World(Services services, uint64_t seed = 1);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Frame.
  /// One frame: input and dt are taken, then Start, Update, delayed calls, sequences,
  /// LateUpdate, deferred destruction (and a pending scene load). While paused only the components marked
  /// `updateWhilePaused` tick, then destruction and a scene load: game time, the frame count,
  /// sequences and delayed calls stand still, so a game resumed goes on exactly as one never paused.
  void Step(float dt);
  /// Pauses or resumes game time. A scene load resumes it: a new scene starts running.
  void SetPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  InputState& input() { return input_; }
  const InputState& input() const { return input_; }
  float deltaTime() const { return dt_; }
  double time() const { return time_; }
  int64_t frame() const { return frame_; }

  // Screen (pixels) for cameras and UI.
  glm::vec2 screenSize{1080.0f, 1920.0f};
  /// The screen size the UI is laid out for; the UI is scaled by `UiScale`.
  glm::vec2 uiReference{1080.0f, 1920.0f};
  /// Screen pixels to a point of the device (a CSS pixel in the page, a window point on the
  /// desktop): what a finger's size is measured in.
  float pixelsPerPoint = 1.0f;

  // Objects.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  GameObject* Instantiate(const Prefab& prefab, GameObject* parent = nullptr);
  void Destroy(GameObject* object);
  void DontDestroyOnLoad(GameObject* object);
  GameObject* ObjectAt(uint32_t index, uint32_t gen) const;
  uint32_t GenerationOf(uint32_t index) const;
  Component* ComponentAt(uint32_t index, uint32_t gen) const;
  uint32_t ComponentGenerationOf(uint32_t index) const;
  /// Root objects, in creation order.
  std::vector<GameObject*> Roots() const;
  /// The same one at a time, without a list (the renderer's look at every frame makes none):
  /// GetRoot(i) for i below rootCount(), null where a root is gone.
  int rootCount() const { return static_cast<int>(rootChildren_.size()); }
  GameObject* GetRoot(int i) const { return objects_[rootChildren_[static_cast<size_t>(i)]].object.get(); }
  GameObject* Find(const std::string& name) const;  ///< first active object of that name, depth-first
  /// Every component added as the class T on an active object, enabled or not, in creation order.
  template <class T>
  std::vector<T*> FindObjectsOfType() const;
  /// The same without a list: `visit(T*)` returns false to stop.
  template <class T, class F>
  void ForEachOfType(F&& visit) const;
  /// The same for the components that `first(T*)` takes, asked before the object's activity
  /// is (a cheap test that turns most of them away, such as a layer).
  template <class T, class P, class F>
  void ForEachOfType(P&& first, F&& visit) const;
  size_t liveObjectCount() const { return liveObjects_; }
  /// Counts the changes to the scene's shape: an object made, given another parent or
  /// destroyed, a component added. What is found in an object's tree (its meshes, say) holds
  /// while this stays the same.
  uint64_t shapeChanges() const { return shapeChanges_; }
  /// Storage kept from destroyed objects and ended sequences for the next ones made, in
  /// objects and sequence records (0 where nothing is reused, see kReusesStorage).
  size_t keptForReuse() const { return spareObjects_.size() + spareSequences_.size(); }
  /// Gives the storage kept for reuse (destroyed objects, ended sequences' records and frames,
  /// spare lists, the frame's own lists beyond their present length) back to the heap, so that
  /// a reading of the heap counts only what the game holds. It refills as the game plays on.
  /// Not while a frame runs.
  void ReleaseKeptStorage();

  // Scenes.
  void RegisterScene(std::string name, SceneBuilder builder);
  /// Replaces the current scene at the end of this frame; objects marked to survive stay.
  void LoadScene(int index);
  void LoadScene(const std::string& name);
  /// Builds a scene now (used for the first scene of a launch).
  void LoadSceneNow(int index);
  int sceneIndex() const { return sceneIndex_; }

  // Services.
  Services services;
  Log log;
  Random random;
  ISettingsStore& settings() const { return *services.settings; }

  /// While one lives, no local pose changes (a ray cast reading every collider, say), so a pose
  /// found current once, a tower's shared by all its spheres, is not checked again.
  class StillPoses {
   public:
    explicit StillPoses(const World& world) : world_(world), outer_(world.stillPass_) {
      world.stillPass_ = ++world.stillPasses_;
    }
    ~StillPoses() { world_.stillPass_ = outer_; }
    StillPoses(const StillPoses&) = delete;
    StillPoses& operator=(const StillPoses&) = delete;

   private:
    const World& world_;
    uint64_t outer_;
  };

  // Batching: components added while a batch is open are woken when it closes, so that
  // a template's whole tree exists before any Awake runs.
  void BeginBatch() { ++batch_; }
  void EndBatch();

 private:
  friend class GameObject;
  friend class Component;
  friend void BeginWait(SequenceSlot*, SequenceWait::Kind, double);

  /// The list of the components added as the class of that key, or null when none ever was.
  const std::vector<uint32_t>* ListOfClass(const void* key) const {
    for (size_t i = 0; i < classKeys_.size(); ++i)
      if (classKeys_[i] == key) return &byClass_[i];
    return nullptr;
  }
  /// The same, made (empty) when there is none yet.
  std::vector<uint32_t>& ClassList(const void* key);

  struct ObjectSlot {
    std::unique_ptr<GameObject> object;
    uint32_t gen = 1;
  };
  struct ComponentSlot {
    std::unique_ptr<Component> component;
    uint32_t gen = 1;
  };
  struct DelayedCall {
    double due;
    uint64_t serial;
    int64_t issuedFrame;
    uint32_t owner, ownerGen;
    std::function<void(Component*)> call;
    const char* name;
  };

  Component* Attach(GameObject* object, std::unique_ptr<Component> component);
  void Wake(Component* c);
  void ActivationChanged(GameObject* object, bool nowActive);
  void StartSequence(Component* owner, Task task);
  void StopSequences(uint32_t componentIndex);
  void AddDelayedCall(Component* owner, double delay, std::function<void(Component*)> call, const char* name);
  void FlushDestroyed();
  void DestroyNow(uint32_t objectIndex);
  void RunSequences();
  /// Drops the finished and the killed sequences (only the killed ones with killedOnly).
  void DropSequences(bool killedOnly);
  /// A list for a pass that may run inside another, from the spares; GiveBack returns it.
  std::vector<uint32_t> TakeList();
  /// Keeps a destroyed object's storage for the next one made (see kReusesStorage).
  void KeepForReuse(std::unique_ptr<GameObject> object);
  void GiveBack(std::vector<uint32_t>&& list);
  void RunDelayedCalls();
  void RunStarts();
  void RunUpdates();
  void RunLateUpdates(bool paused);
  void RunPausedUpdates();
  void DoPendingSceneLoad();
  uint32_t NewObjectSlot();
  uint32_t NewComponentSlot();

  InputState input_;
  float dt_ = 0.0f;
  double time_ = 0.0;
  int64_t frame_ = 0;
  int batch_ = 0;
  bool paused_ = false;

  std::vector<ObjectSlot> objects_;  // slot 0 is the null/scene-root sentinel
  std::vector<uint32_t> freeObjects_;
  std::vector<uint32_t> rootChildren_;
  size_t liveObjects_ = 0;
  uint64_t shapeChanges_ = 0;
  // The live components of each class (its detail::TypeKey in classKeys_), in creation order,
  // so that a search by class walks only its own.
  std::vector<const void*> classKeys_;
  std::vector<std::vector<uint32_t>> byClass_;
  std::vector<ComponentSlot> components_;  // slot 0 unused
  std::vector<uint32_t> freeComponents_;
  std::vector<uint32_t> updaters_;      // live components whose class has an Update, in creation order
  std::vector<uint32_t> lateUpdaters_;  // the same for LateUpdate
  // Not started yet and ready to (awake, enabled, on an active object when queued); a component
  // waiting on an inactive object or a disabled flag is queued again by the Wake that ends the wait.
  std::vector<uint32_t> startQueue_;
  std::vector<uint32_t> startPass_, startLater_;  // RunStarts' own lists, kept for their storage
  // Slots freed by the flush under way; handed out again once the lists above are purged of them.
  std::vector<uint32_t> flushFreedObjects_, flushFreedComponents_;
  std::vector<uint32_t> pendingWake_;
  std::vector<uint32_t> destroyQueue_;
  std::vector<std::unique_ptr<SequenceSlot>> sequences_;
  std::vector<std::unique_ptr<SequenceSlot>> spareSequences_;  // records of ended sequences, reused
  std::vector<std::vector<uint32_t>> spareLists_;
  std::vector<std::unique_ptr<GameObject>> spareObjects_;
  std::vector<DelayedCall> delayed_;
  std::vector<size_t> dueScratch_;
  uint64_t serial_ = 0;
  uint64_t poseStamp_ = 0;
  mutable uint64_t stillPass_ = 0,
                   stillPasses_ = 0;  // the StillPoses pass under way (0: none), and the last one's number

  std::vector<std::pair<std::string, SceneBuilder>> scenes_;
  int pendingScene_ = -1;
  int sceneIndex_ = -1;
};

// ---- inline accessors (the hot paths of every search and handle) ----

inline GameObject* GameObject::parent() const {
  return parent_ ? world_->objects_[parent_].object.get() : nullptr;
}

inline GameObject* GameObject::GetChild(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return world_->objects_[children_[static_cast<size_t>(i)]].object.get();
}

inline GameObject* Component::gameObject() const { return world_->objects_[object_].object.get(); }

inline GameObject* World::ObjectAt(uint32_t index, uint32_t gen) const {
  if (index >= objects_.size() || objects_[index].gen != gen) return nullptr;
  return objects_[index].object.get();
}

inline Component* World::ComponentAt(uint32_t index, uint32_t gen) const {
  if (index >= components_.size() || components_[index].gen != gen) return nullptr;
  return components_[index].component.get();
}

// ---- template implementations ----

template <class T>
Ref<T>::Ref(T* p) {
  if (!p) return;
  world_ = &p->world();
  index_ = p->index();
  if constexpr (std::is_base_of_v<GameObject, T>)
    gen_ = world_->GenerationOf(index_);
  else
    gen_ = world_->ComponentGenerationOf(index_);
}

template <class T>
T* Ref<T>::Get() const {
  if (!world_ || gen_ == 0) return nullptr;
  if constexpr (std::is_base_of_v<GameObject, T>)
    return world_->ObjectAt(index_, gen_);
  else
    return static_cast<T*>(world_->ComponentAt(index_, gen_));
}

namespace detail {
/// One address per class: the key its components are looked up by. A variable that is not
/// const, so that no optimiser folds the keys of two classes into one.
template <class T>
struct TypeTag {
  static inline char key = 0;
};
template <class T>
const void* TypeKey() {
  return &TypeTag<T>::key;
}
/// Whether T (or a base between it and Component) overrides Update; true when it cannot tell.
template <class T>
constexpr bool OverridesUpdate() {
  if constexpr (requires { &T::Update; })
    return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  else
    return true;
}
/// The same for LateUpdate.
template <class T>
constexpr bool OverridesLateUpdate() {
  if constexpr (requires { &T::LateUpdate; })
    return !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
  else
    return true;
}
}  // namespace detail

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  static_cast<Component*>(component.get())->ticks_ = detail::OverridesUpdate<T>();
  static_cast<Component*>(component.get())->lateTicks_ = detail::OverridesLateUpdate<T>();
  static_cast<Component*>(component.get())->type_ = detail::TypeKey<T>();
  return static_cast<T*>(world_->Attach(this, std::move(component)));
}

template <class T>
T* GameObject::GetComponent() const {
  return static_cast<T*>(ComponentByKey(detail::TypeKey<T>()));
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  return static_cast<T*>(ComponentInChildrenByKey(detail::TypeKey<T>(), includeInactive));
}

template <class C>
void Component::Invoke(void (C::*method)(), float delay, const char* name) {
  world_->AddDelayedCall(
      this, delay, [method](Component* self) { (static_cast<C*>(self)->*method)(); }, name);
}

template <class T, class F>
void World::ForEachOfType(F&& visit) const {
  ForEachOfType<T>([](const T*) { return true; }, std::forward<F>(visit));
}

template <class T, class P, class F>
void World::ForEachOfType(P&& first, F&& visit) const {
  // The list of that class alone, not every component.
  const std::vector<uint32_t>* list = ListOfClass(detail::TypeKey<T>());
  if (!list) return;
  for (uint32_t ci : *list) {
    Component* c = components_[ci].component.get();
    if (!c || c->dead_) continue;
    T* t = static_cast<T*>(c);
    if (first(t) && c->gameObject()->activeInHierarchy() && !visit(t)) return;
  }
}

template <class T>
std::vector<T*> World::FindObjectsOfType() const {
  std::vector<T*> out;
  ForEachOfType<T>([&](T* t) {
    out.push_back(t);
    return true;
  });
  return out;
}

}  // namespace spindle
