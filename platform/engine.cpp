#include "platform/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <new>

namespace spindle {

namespace {
constexpr double kTimeEpsilon = 1e-6;

/// Sorts [first, last) by `less`, a strict order with no two alike. The lists sorted here are
/// short and nearly in order as they come (queued in creation order, found due in issue order):
/// an insertion sort goes through them in about one pass, in a fraction of std::sort's code.
template <class It, class Less>
void SortNearlySorted(It first, It last, Less less) {
  for (It i = first; i != last; ++i) {
    auto v = *i;
    It j = i;
    for (; j != first && less(v, *(j - 1)); --j) *j = *(j - 1);
    *j = v;
  }
}

/// A kept one from `spares`, or a new one.
template <class T>
std::unique_ptr<T> TakeSpare(std::vector<std::unique_ptr<T>>& spares) {
  if (spares.empty()) return std::make_unique<T>();
  std::unique_ptr<T> kept = std::move(spares.back());
  spares.pop_back();
  return kept;
}

float Wrap360(float d) {
  float w = std::fmod(d, 360.0f);
  if (w < 0) w += 360.0f;
  if (w >= 360.0f - 1e-4f) w = 0.0f;
  return w;
}

// Inverse of FromEuler (rotation = Ry * Rx * Rz); angles in [0, 360).
glm::vec3 ToEuler(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto R = [&](int r, int c) { return m[c][r]; };
  const float sx = std::clamp(-R(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx), y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(R(0, 2), R(2, 2));
    z = std::atan2(R(1, 0), R(1, 1));
  } else {
    y = std::atan2(-R(2, 0), R(0, 0));
    z = 0.0f;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}
}  // namespace

glm::quat FromEuler(const glm::vec3& deg) {
  const glm::vec3 r = glm::radians(deg);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

void BeginWait(SequenceSlot* slot, SequenceWait::Kind kind, double seconds) {
  World* w = slot->world;
  slot->wait = {kind, w->frame_, w->time_, seconds};
}

// ---------------- GameObject ----------------

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent())
    if (!o->active_) return false;
  return true;
}

Component* GameObject::ComponentByKey(const void* key) const {
  for (size_t k = 0; k < componentKeys_.size(); ++k) {
    if (componentKeys_[k] != key) continue;
    Component* c = world_->components_[components_[k]].component.get();
    if (c && !c->dead_) return c;
  }
  return nullptr;
}

Component* GameObject::ComponentInChildrenByKey(const void* key, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (Component* found = ComponentByKey(key)) return found;
  for (uint32_t child : children_) {
    GameObject* c = world_->objects_[child].object.get();
    if (!c) continue;
    if (!includeInactive && !c->active_) continue;
    if (Component* found = c->ComponentInChildrenByKey(key, includeInactive)) return found;
  }
  return nullptr;
}

void GameObject::SetActive(bool value) {
  if (active_ == value) return;
  const bool before = activeInHierarchy();
  active_ = value;
  const bool after = activeInHierarchy();
  if (before != after) world_->ActivationChanged(this, after);
}

int GameObject::GetSiblingIndex() const {
  const auto& list = parent_ ? world_->objects_[parent_].object->children_ : world_->rootChildren_;
  auto it = std::find(list.begin(), list.end(), index_);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void GameObject::SetSiblingIndex(int index) {
  auto& list = parent_ ? world_->objects_[parent_].object->children_ : world_->rootChildren_;
  auto it = std::find(list.begin(), list.end(), index_);
  if (it == list.end()) return;
  list.erase(it);
  const int n = static_cast<int>(list.size());
  const int at = std::clamp(index, 0, n);
  list.insert(list.begin() + at, index_);
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent()) return;
  for (GameObject* p = newParent; p; p = p->parent())
    if (p == this) return;  // would make a cycle
  ++world_->shapeChanges_;
  const bool wasActive = activeInHierarchy();
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();
  auto& oldList = parent_ ? world_->objects_[parent_].object->children_ : world_->rootChildren_;
  oldList.erase(std::remove(oldList.begin(), oldList.end(), index_), oldList.end());
  parent_ = newParent ? newParent->index_ : 0;
  auto& newList = newParent ? newParent->children_ : world_->rootChildren_;
  newList.push_back(index_);
  if (worldPositionStays) {
    const glm::vec3 parentScale = newParent ? newParent->lossyScale() : glm::vec3(1.0f);
    localScale = worldScale / parentScale;
    SetPosition(worldPos);
    SetRotation(worldRot);
  }
  const bool nowActive = activeInHierarchy();
  if (wasActive != nowActive) world_->ActivationChanged(this, nowActive);
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent()) o = o->parent();
  return o;
}

const GameObject::WorldPose& GameObject::Pose() const {
  WorldPose& c = pose_;
  const uint64_t still = world_->stillPass_;
  if (still != 0 && c.checkedIn == still) return c;
  c.checkedIn = still;
  const GameObject* p = parent();
  const WorldPose* up = p ? &p->Pose() : nullptr;
  const uint64_t parentStamp = up ? up->stamp : 0;
  // Bitwise, so that a NaN or a signed zero is a change like any other.
  if (c.stamp != 0 && c.parentStamp == parentStamp && SameBits(c.position, localPosition) &&
      SameBits(c.rotation, localRotation) && SameBits(c.scale, localScale))
    return c;
  c.position = localPosition;
  c.rotation = localRotation;
  c.scale = localScale;
  c.parentStamp = parentStamp;
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                          glm::scale(glm::mat4(1.0f), localScale);
  c.matrix = up ? up->matrix * local : local;
  c.worldRotation = up ? up->worldRotation * localRotation : localRotation;
  c.inverseBuilt = false;
  c.stamp = ++world_->poseStamp_;
  return c;
}

const glm::mat4& GameObject::WorldToLocal() const {
  Pose();
  WorldPose& c = pose_;
  if (!c.inverseBuilt) {
    c.inverse = glm::inverse(c.matrix);
    c.inverseBuilt = true;
  }
  return c.inverse;
}

glm::vec3 GameObject::lossyScale() const {
  glm::vec3 s = localScale;
  for (const GameObject* p = parent(); p; p = p->parent()) s *= p->localScale;
  return s;
}

glm::vec3 GameObject::position() const {
  if (const GameObject* p = parent()) return glm::vec3(p->Pose().matrix * glm::vec4(localPosition, 1.0f));
  return localPosition;
}

void GameObject::SetPosition(const glm::vec3& world) {
  if (const GameObject* p = parent())
    localPosition = glm::vec3(p->WorldToLocal() * glm::vec4(world, 1.0f));
  else
    localPosition = world;
}

glm::quat GameObject::rotation() const {
  // From the parent's pose alone: an object that moves every frame need not rebuild its own.
  if (const GameObject* p = parent()) return p->Pose().worldRotation * localRotation;
  return localRotation;
}

void GameObject::SetRotation(const glm::quat& world) {
  if (const GameObject* p = parent())
    localRotation = glm::inverse(p->Pose().worldRotation) * world;
  else
    localRotation = world;
}

glm::vec3 GameObject::eulerAngles() const { return ToEuler(rotation()); }
void GameObject::SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEuler(degrees)); }
glm::vec3 GameObject::localEulerAngles() const { return ToEuler(localRotation); }
void GameObject::SetLocalEulerAngles(const glm::vec3& degrees) { localRotation = FromEuler(degrees); }

void GameObject::Rotate(const glm::vec3& eulerDegrees, Space space) {
  Rotate(FromEuler(eulerDegrees), space);
}

void GameObject::Rotate(const glm::quat& turn, Space space) {
  if (space == Space::Self)
    localRotation = localRotation * turn;
  else
    SetRotation(turn * rotation());
}

void GameObject::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
  const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void GameObject::Translate(const glm::vec3& offset, Space space) {
  SetPosition(position() + (space == Space::Self ? rotation() * offset : offset));
}

// ---------------- Component ----------------

bool Component::isActiveAndEnabled() const { return enabled_ && !dead_ && gameObject()->activeInHierarchy(); }

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (dead_ || !gameObject()->activeInHierarchy()) return;
  if (value) {
    world_->Wake(this);
  } else if (onEnableCalled_) {
    onEnableCalled_ = false;
    OnDisable();
  }
}

void Component::StartCoroutine(Task task) { world_->StartSequence(this, std::move(task)); }
void Component::StopAllCoroutines() { world_->StopSequences(index_); }
void Component::CancelInvoke() {
  for (auto& d : world_->delayed_)
    if (d.owner == index_) d.call = nullptr;
}

GameObject* Component::Instantiate(const Prefab& prefab, GameObject* parent) const {
  return world_->Instantiate(prefab, parent);
}

GameObject* Component::Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rot,
                                   GameObject* parent) const {
  world_->BeginBatch();
  GameObject* o = world_->Instantiate(prefab, parent);
  o->SetPosition(position);
  o->SetRotation(rot);
  world_->EndBatch();
  return o;
}

void Component::Destroy(GameObject* object) const { world_->Destroy(object); }
void Component::DontDestroyOnLoad(GameObject* object) const { world_->DontDestroyOnLoad(object); }
float Component::deltaTime() const { return world_->deltaTime(); }
const InputState& Component::input() const { return world_->input(); }
Log& Component::log() const { return world_->log; }

// ---------------- World ----------------

World::World(Services s, uint64_t seed) : services(s), random(seed) {
  objects_.emplace_back();
  components_.emplace_back();
}

World::~World() {
  // Sequences first: their frames may hold handles but never own objects.
  for (auto& s : sequences_)
    if (s->handle) s->handle.destroy();
  sequences_.clear();
  delayed_.clear();
  components_.clear();
  objects_.clear();
}

uint32_t World::NewObjectSlot() {
  if (!freeObjects_.empty()) {
    uint32_t i = freeObjects_.back();
    freeObjects_.pop_back();
    return i;
  }
  objects_.emplace_back();
  return static_cast<uint32_t>(objects_.size() - 1);
}

uint32_t World::NewComponentSlot() {
  if (!freeComponents_.empty()) {
    uint32_t i = freeComponents_.back();
    freeComponents_.pop_back();
    return i;
  }
  components_.emplace_back();
  return static_cast<uint32_t>(components_.size() - 1);
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
  ++shapeChanges_;
  const uint32_t i = NewObjectSlot();
  std::unique_ptr<GameObject> obj = TakeSpare(spareObjects_);
  obj->world_ = this;
  obj->index_ = i;
  obj->name = std::move(name);
  obj->parent_ = parent ? parent->index_ : 0;
  GameObject* raw = obj.get();
  objects_[i].object = std::move(obj);
  (parent ? parent->children_ : rootChildren_).push_back(i);
  ++liveObjects_;
  return raw;
}

GameObject* World::Instantiate(const Prefab& prefab, GameObject* parent) {
  BeginBatch();
  GameObject* o = CreateObject(prefab.name, parent);
  if (prefab.build) prefab.build(*o);
  EndBatch();
  return o;
}

void World::EndBatch() {
  if (--batch_ > 0) return;
  // Waking may open batches of its own; take the list first.
  std::vector<uint32_t> wake = TakeList();
  wake.swap(pendingWake_);
  for (uint32_t ci : wake)
    if (Component* c = components_[ci].component.get()) Wake(c);
  GiveBack(std::move(wake));
}

void World::KeepForReuse(std::unique_ptr<GameObject> object) {
  constexpr size_t kMostKept = 512;
  if (!kReusesStorage || spareObjects_.size() >= kMostKept) return;
  // As new, but with the lists' storage: made again where it stands, which writes it once
  // (assigning a new one would build it on the side and then copy it over, member by member).
  std::vector<uint32_t> children = std::move(object->children_), components = std::move(object->components_);
  std::vector<const void*> keys = std::move(object->componentKeys_);
  GameObject* kept = object.get();
  kept->~GameObject();
  ::new (kept) GameObject();
  children.clear();
  components.clear();
  keys.clear();
  object->children_ = std::move(children);
  object->components_ = std::move(components);
  object->componentKeys_ = std::move(keys);
  spareObjects_.push_back(std::move(object));
}

void World::ReleaseKeptStorage() {
  std::vector<std::unique_ptr<GameObject>>().swap(spareObjects_);
  std::vector<std::unique_ptr<SequenceSlot>>().swap(spareSequences_);
  std::vector<std::vector<uint32_t>>().swap(spareLists_);
  ReleaseSequenceFrames();
  // The frame's own lists, empty between frames, and the live ones at their present length.
  for (std::vector<uint32_t>* list : {&startPass_, &startLater_, &pendingWake_, &destroyQueue_,
                                      &flushFreedObjects_, &flushFreedComponents_})
    list->shrink_to_fit();
  dueScratch_.shrink_to_fit();
  delayed_.shrink_to_fit();
  sequences_.shrink_to_fit();
}

std::vector<uint32_t>& World::ClassList(const void* key) {
  if (const std::vector<uint32_t>* list = ListOfClass(key))
    return byClass_[static_cast<size_t>(list - byClass_.data())];
  classKeys_.push_back(key);
  return byClass_.emplace_back();
}

std::vector<uint32_t> World::TakeList() {
  if (spareLists_.empty()) return {};
  std::vector<uint32_t> list = std::move(spareLists_.back());
  spareLists_.pop_back();
  return list;
}

void World::GiveBack(std::vector<uint32_t>&& list) {
  list.clear();
  spareLists_.push_back(std::move(list));
}

Component* World::Attach(GameObject* object, std::unique_ptr<Component> component) {
  ++shapeChanges_;
  const uint32_t i = NewComponentSlot();
  Component* c = component.get();
  c->world_ = this;
  c->index_ = i;
  c->object_ = object->index_;
  c->serial_ = ++serial_;
  components_[i].component = std::move(component);
  object->components_.push_back(i);
  object->componentKeys_.push_back(c->type_);
  if (c->ticks_) updaters_.push_back(i);
  if (c->lateTicks_) lateUpdaters_.push_back(i);
  ClassList(c->type_).push_back(i);
  if (batch_ > 0)
    pendingWake_.push_back(i);
  else
    Wake(c);
  return c;
}

void World::Wake(Component* c) {
  if (c->dead_ || !c->gameObject()->activeInHierarchy()) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
    if (c->dead_) return;
  }
  if (c->enabled_ && !c->onEnableCalled_ && c->gameObject()->activeInHierarchy()) {
    c->onEnableCalled_ = true;
    c->OnEnable();
  }
  if (!c->started_ && !c->queuedToStart_ && c->isActiveAndEnabled()) {
    c->queuedToStart_ = true;
    startQueue_.push_back(c->index_);
  }
}

void World::ActivationChanged(GameObject* object, bool nowActive) {
  // Components of this object, then of the descendants whose own flags let the change through;
  // from copies, as the hooks may add components and children.
  std::vector<uint32_t> comps = TakeList();
  comps.assign(object->components_.begin(), object->components_.end());
  for (uint32_t ci : comps) {
    Component* c = components_[ci].component.get();
    if (!c || c->dead_) continue;
    if (nowActive) {
      Wake(c);
    } else if (c->onEnableCalled_) {
      c->onEnableCalled_ = false;
      c->OnDisable();
    }
  }
  std::vector<uint32_t> kids = std::move(comps);
  kids.assign(object->children_.begin(), object->children_.end());
  for (uint32_t k : kids) {
    GameObject* child = objects_[k].object.get();
    if (child && child->active_) ActivationChanged(child, nowActive);
  }
  GiveBack(std::move(kids));
}

void World::Destroy(GameObject* object) {
  if (!object || object->destroyPending_) return;
  object->destroyPending_ = true;
  destroyQueue_.push_back(object->index_);
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  object->root()->dontDestroyOnLoad_ = true;
}

uint32_t World::GenerationOf(uint32_t index) const {
  return index < objects_.size() ? objects_[index].gen : 0;
}

uint32_t World::ComponentGenerationOf(uint32_t index) const {
  return index < components_.size() ? components_[index].gen : 0;
}

std::vector<GameObject*> World::Roots() const {
  std::vector<GameObject*> out;
  for (uint32_t i : rootChildren_)
    if (GameObject* o = objects_[i].object.get()) out.push_back(o);
  return out;
}

static GameObject* FindIn(GameObject* o, const std::string& name) {
  if (!o->activeSelf()) return nullptr;
  if (o->name == name) return o;
  for (int i = 0; i < o->childCount(); ++i)
    if (GameObject* f = FindIn(o->GetChild(i), name)) return f;
  return nullptr;
}

GameObject* World::Find(const std::string& name) const {
  for (GameObject* r : Roots())
    if (GameObject* f = FindIn(r, name)) return f;
  return nullptr;
}

void World::StartSequence(Component* owner, Task task) {
  Task::Handle h = task.Release();
  if (!h) return;
  std::unique_ptr<SequenceSlot> slot = TakeSpare(spareSequences_);
  *slot = SequenceSlot{};
  slot->handle = h;
  slot->ownerIndex = owner->index_;
  slot->ownerGen = components_[owner->index_].gen;
  slot->serial = ++serial_;
  slot->world = this;
  SequenceSlot* s = slot.get();
  h.promise().slot = s;
  sequences_.push_back(std::move(slot));
  h.resume();
  if (h.done()) s->done = true;
}

void World::StopSequences(uint32_t componentIndex) {
  for (auto& s : sequences_)
    if (s->ownerIndex == componentIndex && !s->done) s->killed = true;
}

void World::AddDelayedCall(Component* owner, double delay, std::function<void(Component*)> call,
                           const char* name) {
  delayed_.push_back({time_ + delay, ++serial_, frame_, owner->index_, components_[owner->index_].gen,
                      std::move(call), name});
}

void World::Step(float dt) {
  dt_ = dt;
  if (paused_) {
    RunPausedUpdates();
    RunLateUpdates(true);
    FlushDestroyed();
    DoPendingSceneLoad();
    input_.ClearEdges();
    return;
  }
  ++frame_;
  time_ += static_cast<double>(dt);
  RunStarts();
  RunUpdates();
  RunDelayedCalls();
  RunSequences();
  RunLateUpdates(false);
  FlushDestroyed();
  DoPendingSceneLoad();
  input_.ClearEdges();
}

void World::RunStarts() {
  if (startQueue_.empty()) return;
  // In creation order, as if every component not started yet were visited in turn: one that a
  // Start makes ready further on in that order starts in this pass, one before it, or one added
  // now, in the next frame.
  const uint64_t lastSerial = serial_;
  uint64_t reached = 0;
  const auto bySerial = [&](uint32_t a, uint32_t b) {
    return components_[a].component->serial_ < components_[b].component->serial_;
  };
  startPass_.swap(startQueue_);
  SortNearlySorted(startPass_.begin(), startPass_.end(), bySerial);
  for (size_t i = 0;; ++i) {
    if (!startQueue_.empty()) {  // made ready by the Starts so far
      startPass_.insert(startPass_.end(), startQueue_.begin(), startQueue_.end());
      startQueue_.clear();
      SortNearlySorted(startPass_.begin() + static_cast<long>(i), startPass_.end(), bySerial);
    }
    if (i >= startPass_.size()) break;
    const uint32_t ci = startPass_[i];
    Component* c = components_[ci].component.get();
    if (c->serial_ <= reached || c->serial_ > lastSerial) {
      startLater_.push_back(ci);
      continue;
    }
    c->queuedToStart_ = false;
    if (c->started_ || !c->awoken_ || !c->isActiveAndEnabled()) continue;  // queued again when it wakes
    reached = c->serial_;
    c->started_ = true;
    c->Start();
  }
  startPass_.clear();
  startQueue_.swap(startLater_);
}

void World::RunUpdates() {
  const size_t n = updaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[updaters_[i]].component.get();
    if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
    c->Update();
  }
}

void World::RunLateUpdates(bool paused) {
  const size_t n = lateUpdaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[lateUpdaters_[i]].component.get();
    if (!c || (paused && !c->updateWhilePaused) || !c->started_ || !c->isActiveAndEnabled()) continue;
    c->LateUpdate();
  }
}

void World::RunPausedUpdates() {
  const size_t n = updaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[updaters_[i]].component.get();
    if (!c || !c->updateWhilePaused || !c->started_ || !c->isActiveAndEnabled()) continue;
    c->Update();
  }
}

void World::RunDelayedCalls() {
  dueScratch_.clear();
  for (size_t i = 0; i < delayed_.size(); ++i) {
    const DelayedCall& d = delayed_[i];
    if (d.call && d.issuedFrame < frame_ && time_ + kTimeEpsilon >= d.due) dueScratch_.push_back(i);
  }
  if (dueScratch_.empty()) return;
  SortNearlySorted(dueScratch_.begin(), dueScratch_.end(), [&](size_t a, size_t b) {
    if (delayed_[a].due != delayed_[b].due) return delayed_[a].due < delayed_[b].due;
    return delayed_[a].serial < delayed_[b].serial;
  });
  for (size_t i : dueScratch_) {
    auto call = std::move(delayed_[i].call);
    delayed_[i].call = nullptr;
    Component* owner = ComponentAt(delayed_[i].owner, delayed_[i].ownerGen);
    if (call && owner && !owner->dead_) call(owner);
  }
  delayed_.erase(
      std::remove_if(delayed_.begin(), delayed_.end(), [](const DelayedCall& d) { return !d.call; }),
      delayed_.end());
}

void World::RunSequences() {
  const size_t n = sequences_.size();
  bool finished = false;
  for (size_t i = 0; i < n; ++i) {
    SequenceSlot* s = sequences_[i].get();
    if (s->done || s->killed) {
      finished = true;
      continue;
    }
    const SequenceWait& w = s->wait;
    bool due = false;
    if (w.kind == SequenceWait::Kind::Frame)
      due = frame_ > w.beginFrame;
    else if (w.kind == SequenceWait::Kind::Seconds)
      due = frame_ > w.beginFrame && time_ + kTimeEpsilon >= w.beginTime + w.seconds;
    if (!due) continue;
    Component* owner = ComponentAt(s->ownerIndex, s->ownerGen);
    if (!owner || owner->dead_) {
      s->killed = true;
      finished = true;
      continue;
    }
    s->wait.kind = SequenceWait::Kind::None;
    s->handle.resume();
    if (s->handle.done()) {
      s->done = true;
      finished = true;
    }
  }
  if (finished) DropSequences(false);
}

void World::DropSequences(bool killedOnly) {
  size_t kept = 0;
  for (size_t i = 0; i < sequences_.size(); ++i) {
    std::unique_ptr<SequenceSlot>& s = sequences_[i];
    if (!s->killed && (killedOnly || !s->done)) {
      if (kept != i) sequences_[kept] = std::move(s);
      ++kept;
      continue;
    }
    if (s->handle) s->handle.destroy();
    s->handle = {};
    spareSequences_.push_back(std::move(s));
  }
  sequences_.resize(kept);
}

void World::FlushDestroyed() {
  if (destroyQueue_.empty()) return;
  while (!destroyQueue_.empty()) {
    std::vector<uint32_t> batch = TakeList();
    batch.swap(destroyQueue_);
    // A slot freed earlier in this flush may already hold a new object: only take what was asked for.
    for (uint32_t i : batch)
      if (objects_[i].object && objects_[i].object->destroyPending_) DestroyNow(i);
    GiveBack(std::move(batch));
  }
  const auto gone = [&](uint32_t ci) { return components_[ci].component == nullptr; };
  for (auto* list : {&updaters_, &lateUpdaters_, &startQueue_})
    list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
  for (auto& list : byClass_) list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
  freeObjects_.insert(freeObjects_.end(), flushFreedObjects_.begin(), flushFreedObjects_.end());
  freeComponents_.insert(freeComponents_.end(), flushFreedComponents_.begin(), flushFreedComponents_.end());
  flushFreedObjects_.clear();
  flushFreedComponents_.clear();
  // Sequences of destroyed owners were only marked; their frames go now.
  DropSequences(true);
  delayed_.erase(
      std::remove_if(delayed_.begin(), delayed_.end(), [](const DelayedCall& d) { return !d.call; }),
      delayed_.end());
}

void World::DestroyNow(uint32_t objectIndex) {
  ++shapeChanges_;
  // The subtree, parents before children.
  std::vector<uint32_t> subtree = TakeList();
  subtree.push_back(objectIndex);
  for (size_t k = 0; k < subtree.size(); ++k)
    for (uint32_t c : objects_[subtree[k]].object->children_) subtree.push_back(c);

  for (uint32_t oi : subtree) {
    for (uint32_t ci : objects_[oi].object->components_) {
      Component* c = components_[ci].component.get();
      if (!c || c->dead_) continue;
      if (c->onEnableCalled_) {
        c->onEnableCalled_ = false;
        c->OnDisable();
      }
      c->dead_ = true;
      StopSequences(ci);
      for (auto& d : delayed_)
        if (d.owner == ci) d.call = nullptr;
    }
  }
  GameObject* top = objects_[objectIndex].object.get();
  auto& list = top->parent_ ? objects_[top->parent_].object->children_ : rootChildren_;
  list.erase(std::remove(list.begin(), list.end(), objectIndex), list.end());
  for (uint32_t oi : subtree) {
    for (uint32_t ci : objects_[oi].object->components_) {
      if (!components_[ci].component) continue;
      components_[ci].component.reset();
      ++components_[ci].gen;
      flushFreedComponents_.push_back(ci);
    }
    KeepForReuse(std::move(objects_[oi].object));
    ++objects_[oi].gen;
    flushFreedObjects_.push_back(oi);
    --liveObjects_;
  }
  GiveBack(std::move(subtree));
}

void World::RegisterScene(std::string name, SceneBuilder builder) {
  scenes_.emplace_back(std::move(name), std::move(builder));
}

void World::LoadScene(int index) {
  if (index >= 0 && index < static_cast<int>(scenes_.size())) {
    pendingScene_ = index;
  } else {
    log.Error("Scene " + std::to_string(index) + " does not exist.");
  }
}

void World::LoadScene(const std::string& name) {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].first == name) {
      pendingScene_ = static_cast<int>(i);
      return;
    }
  log.Error("Scene '" + name + "' does not exist.");
}

void World::LoadSceneNow(int index) {
  if (index < 0 || index >= static_cast<int>(scenes_.size())) return;
  sceneIndex_ = index;
  BeginBatch();
  scenes_[static_cast<size_t>(index)].second(*this);
  EndBatch();
}

void World::DoPendingSceneLoad() {
  if (pendingScene_ < 0) return;
  const int index = pendingScene_;
  pendingScene_ = -1;
  paused_ = false;
  for (GameObject* r : Roots())
    if (!r->dontDestroyOnLoad_) Destroy(r);
  FlushDestroyed();
  LoadSceneNow(index);
}

}  // namespace spindle
