#include "game/view/board_view.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "game/view/floating_text.h"
#include "game/view/looks.h"
#include "game/view/sound_settings.h"

namespace spindle {

using rules::Event;
using rules::EventKind;
using rules::Made;
using rules::Sphere;

float CascadePitch(int check) {
  constexpr int kOctave = 7;  // six whole tones above the first check's
  const int steps = std::clamp(check, 1, kOctave) - 1;
  return std::pow(2.0f, 2.0f * static_cast<float>(steps) / 12.0f);
}

const char* NameOf(Blast blast) {
  switch (blast) {
    case Blast::RingClearer:
      return "RingBlast";
    case Blast::TowerClearer:
      return "TowerBlast";
    case Blast::ColorBomb:
      return "BombBlast";
    case Blast::Pair:
      return "PairBlast";
  }
  return "";
}

// ---- dressing ----

std::optional<float> YawOfColumn(const std::vector<float>& yaws, int col) {
  if (col < 0 || col >= static_cast<int>(yaws.size())) return std::nullopt;
  return yaws[static_cast<size_t>(col)];
}

bool IsInnerObject(const GameObject& child) {
  return child.GetComponent<MeshRenderer>() && !child.GetComponent<Iceball>() && !child.destroyPending();
}

GameObject* DressSphere(GameObject& sphere, const std::vector<PrefabRef>& innerObjects,
                        std::optional<float> yaw) {
  GameObject* inner = nullptr;
  const int index = ColorIndexOf(sphere.tag);
  if (index >= 0 && index < static_cast<int>(innerObjects.size()) &&
      innerObjects[static_cast<size_t>(index)]) {
    inner = sphere.world().Instantiate(*innerObjects[static_cast<size_t>(index)], &sphere);
    inner->localPosition = {0.0f, sphere.tag == "Purple" ? -0.37f : 0.0f, 0.0f};
  }
  if (auto* r = sphere.GetComponent<MeshRenderer>()) r->rendererEnabled = false;
  if (yaw) {
    const glm::vec3 e = sphere.eulerAngles();
    sphere.SetEulerAngles({e.x, *yaw, e.z});
  }
  return inner;
}

void ShowClearerLook(GameObject& clearer, std::string_view tag, bool clearsRing) {
  const int shown = ClearerChildIndexOf(tag);
  if (shown >= 0 && shown < clearer.childCount()) clearer.GetChild(shown)->SetActive(true);
  GameObject* colourChild = clearer.childCount() > 0 ? clearer.GetChild(std::max(shown, 0)) : nullptr;
  // The mark of the other direction goes.
  const int hidden = clearsRing ? 1 : 0;
  if (colourChild && hidden < colourChild->childCount()) colourChild->GetChild(hidden)->SetActive(false);
}

// ---- lookups ----

GameObject* BoardView::Tower(int col) const {
  return col >= 0 && col < static_cast<int>(towers.size()) ? towers[static_cast<size_t>(col)].Get() : nullptr;
}

GameObject* BoardView::ObjectOf(SphereId id) const {
  const size_t slot = rules::Board::SlotOf(id);
  if (id == rules::kNoSphere || slot >= objects_.size() || objects_[slot].first != id) return nullptr;
  return objects_[slot].second.Get();
}

SphereId BoardView::SphereOf(const GameObject* object) const {
  const auto* v = object ? object->GetComponent<SphereView>() : nullptr;
  return v ? v->id : rules::kNoSphere;
}

GameObject* BoardView::OverlayObject(OverlayKind kind, size_t index) const {
  const std::vector<Ref<GameObject>>& list = overlays_[static_cast<size_t>(kind)];
  return index < list.size() ? list[index].Get() : nullptr;
}

MaterialRef BoardView::MaterialForTag(const std::string& tag) const {
  const int k = ColorIndexOf(tag);
  return k >= 0 && k < static_cast<int>(materials.size()) ? materials[static_cast<size_t>(k)] : nullptr;
}

void BoardView::Keep(SphereId id, GameObject* object) {
  const size_t slot = rules::Board::SlotOf(id);
  if (slot >= objects_.size()) objects_.resize(slot + 1);
  objects_[slot] = {id, object ? object->ref() : Ref<GameObject>()};
}

void BoardView::PlaySfx(int id, float pitch) {
  if (!sfx) return;
  if (id < 0 || id >= static_cast<int>(clips.size()) || !clips[static_cast<size_t>(id)]) {
    log().Error("No sound clip " + std::to_string(id));
    return;
  }
  PlayClip(clips[static_cast<size_t>(id)], pitch);
}

void BoardView::PlayClip(const std::shared_ptr<AudioClip>& clip, float pitch) {
  AudioSource* source = sfx.Get();
  if (!source || !clip) return;
  if (!SettingOn(world().services.settings, kSoundOnKey)) return;  // the player has effects off
  // A new sound cuts the one playing.
  source->Stop();
  source->clip = clip;
  source->pitch = pitch;
  source->Play();
}

// ---- specials going off ----

void BoardView::Spark(Blast blast, glm::vec3 at, float delay, glm::vec4 color) {
  const PrefabRef& prefab = blastPrefabs[static_cast<size_t>(blast)];
  if (!prefab) return;
  if (auto* p = Burst(*prefab, at)) {
    p->startTime += delay;
    if (color.a >= 0.0f) p->color = color;
  }
}

ParticleBurst* BoardView::Burst(const Prefab& prefab, glm::vec3 at) {
  GameObject* o = Instantiate(prefab);
  o->SetPosition(at);
  auto* p = o->GetComponent<ParticleBurst>();
  // Effects keep their timing with motion reduced, but neither flash nor fly.
  if (p && MotionReduced(world().services.settings)) p->calm = true;
  return p;
}

void BoardView::WentOff(const rules::Match& match, const Event& e) {
  const Sphere* s = match.board.Get(e.a);
  const GameObject* o = ObjectOf(e.a);
  if (!s || !o) return;
  Blast blast = Blast::Pair;
  if (!e.flag) {
    if (s->tag == rules::kColorBomb)
      blast = Blast::ColorBomb;
    else if (s->special == rules::Special::RingClearer)
      blast = Blast::RingClearer;
    else if (s->special == rules::Special::TowerClearer)
      blast = Blast::TowerClearer;
    else
      return;  // nothing of its own goes off (a swap's plain partner)
  }
  heardBlast_ = std::max(heardBlast_, static_cast<int>(blast));
  if (blast == Blast::ColorBomb || blast == Blast::Pair) {
    const GameObject* other = ObjectOf(e.b);
    Spark(blast, other ? (o->position() + other->position()) * 0.5f : o->position(), 0.0f, glm::vec4(-1.0f));
    return;
  }
  // A line clearer's sparks run out from it along its ring or its tower, in its colour lightened.
  constexpr float kSweep = 0.035f;  // seconds from one sphere's sparks to the next along the line
  const bool ring = blast == Blast::RingClearer;
  const int towers = match.board.towers(), along = ring ? towers : match.board.rows();
  const MaterialRef m = MaterialForTag(match.board.tags.Text(s->tag));
  const glm::vec4 colour = m ? glm::mix(m->color, glm::vec4(1.0f), 0.35f) : glm::vec4(1.0f);
  for (int i = 0; i < along; ++i) {
    const int apart = std::abs(i - (ring ? s->col : s->row));
    const GameObject* t = Tower(ring ? i : s->col);
    if (!t) continue;
    const glm::vec3 at(t->localToWorld() * glm::vec4(SlotPosition(ring ? s->row : i), 1.0f));
    Spark(blast, at, kSweep * static_cast<float>(ring ? std::min(apart, towers - apart) : apart), colour);
  }
}

// ---- following the rules ----

void BoardView::Made(const rules::Match& match, const Event& e) {
  const Sphere* s = match.board.Get(e.a);
  GameObject* tower = Tower(e.value2);
  const PrefabRef& prefab = PrefabOf(s ? s->made : Made::Plain);
  if (!s || !tower || !prefab) return;
  GameObject* o = Instantiate(*prefab, tower);
  Keep(e.a, o);
  o->localPosition = e.flag ? CreationPosition(e.value) : SlotPosition(e.value);
  if (auto* v = o->GetComponent<SphereView>()) v->id = e.a;
  const std::string& tag = match.board.tags.Text(s->tag);
  if (s->made == Made::Plain) {
    o->tag = tag;
    if (auto* mr = o->GetComponent<MeshRenderer>())
      if (MaterialRef m = MaterialForTag(tag)) mr->material = m;
    return;
  }
  // A special stands in its cell's slot, turned as its tower's spheres are.
  o->tag = tag;
  if (const std::optional<float> yaw = YawOfColumn(yaws, e.value2)) {
    const glm::vec3 angles = o->eulerAngles();
    o->SetEulerAngles({angles.x, *yaw, angles.z});
  }
}

void BoardView::Retagged(const rules::Match& match, SphereId id) {
  const Sphere* s = match.board.Get(id);
  GameObject* o = ObjectOf(id);
  if (!s || !o) return;
  const std::string& tag = match.board.tags.Text(s->tag);
  o->tag = tag;
  auto* mr = o->GetComponent<MeshRenderer>();
  if (mr)
    if (MaterialRef m = MaterialForTag(tag)) mr->material = m;
  // A level's ball with the line-clearer look.
  if (s->presetLook && mr)
    if (const int k = EnhancedMaterialIndexOf(ColorIndexOf(tag), s->clearsRing);
        k >= 0 && k < static_cast<int>(enhancedMaterials.size()))
      mr->material = enhancedMaterials[static_cast<size_t>(k)];
  // Its old shape goes at the end of the frame; a dressed sphere is dressed in the new colour.
  bool dressed = false;
  for (int i = 0; i < o->childCount(); ++i) {
    GameObject* child = o->GetChild(i);
    if (IsInnerObject(*child)) {
      child->SetActive(false);
      Destroy(child);
      dressed = true;
    }
  }
  if (dressed || (mr && !mr->rendererEnabled)) Dressed(match, id);
}

void BoardView::Dressed(const rules::Match& match, SphereId id) {
  const Sphere* s = match.board.Get(id);
  if (GameObject* o = ObjectOf(id))
    DressSphere(*o, innerObjects, s ? YawOfColumn(yaws, s->col) : std::nullopt);
}

void BoardView::SpecialLook(const rules::Match& match, SphereId id) {
  const Sphere* s = match.board.Get(id);
  if (GameObject* o = ObjectOf(id); s && o) ShowClearerLook(*o, match.board.tags.Text(s->tag), s->clearsRing);
}

BoardView::Swap& BoardView::SwapOf(SphereId a, SphereId b) {
  for (Swap& s : swaps_)
    if (s.a == a && s.b == b) return s;
  Swap s{a, b};
  if (GameObject* o = ObjectOf(a)) s.p1 = o->position();
  if (GameObject* o = ObjectOf(b)) s.p2 = o->position();
  swaps_.push_back(s);
  return swaps_.back();
}

void BoardView::SwapStep(const Event& e, bool landed) {
  const Swap swap = SwapOf(e.a, e.b);
  GameObject* o1 = ObjectOf(e.a);
  GameObject* o2 = ObjectOf(e.b);
  if (landed) {
    if (o1) o1->SetPosition(swap.p2);
    if (o2) o2->SetPosition(swap.p1);
    swaps_.erase(
        std::remove_if(swaps_.begin(), swaps_.end(), [&](const Swap& s) { return s.a == e.a && s.b == e.b; }),
        swaps_.end());
    return;
  }
  if (o1) o1->SetPosition(swap.p1 + (swap.p2 - swap.p1) * e.t);
  if (o2) o2->SetPosition(swap.p2 + (swap.p1 - swap.p2) * e.t);
}

void BoardView::OrderTowers(const rules::Match& match) {
  for (size_t c = 0; c < towerDirty_.size(); ++c) {
    if (!towerDirty_[c]) continue;
    towerDirty_[c] = 0;
    const std::vector<SphereId>& list = match.board.Tower(static_cast<int>(c));
    for (size_t i = 0; i < list.size(); ++i)
      if (GameObject* o = ObjectOf(list[i]); o && o->GetSiblingIndex() != static_cast<int>(i))
        o->SetSiblingIndex(static_cast<int>(i));
  }
}

void BoardView::Apply(const rules::Match& match, const rules::Events& events) {
  towerDirty_.resize(towers.size(), 0);
  clearPitch_ = 1.0f;
  heardBlast_ = -1;
  bool blastHeard = false;
  auto spheresOf = [&events](const Event& e) {
    return std::span<const SphereId>(events.spheres.data() + e.first, e.count);
  };
  for (const Event& e : events.list) {
    switch (e.kind) {
      case EventKind::SphereMade:
        Made(match, e);
        if (e.value2 >= 0 && e.value2 < static_cast<int>(towerDirty_.size()))
          towerDirty_[static_cast<size_t>(e.value2)] = 1;
        break;
      case EventKind::SphereDressed:
        Dressed(match, e.a);
        break;
      case EventKind::SphereRetagged:
        Retagged(match, e.a);
        break;
      case EventKind::SpecialLook:
        SpecialLook(match, e.a);
        break;
      case EventKind::SphereRemoved:
      case EventKind::SphereCleared:
        if (GameObject* o = ObjectOf(e.a)) {
          if (e.flag) o->SetActive(false);
          Destroy(o);
        }
        break;
      case EventKind::TowersChanged:
        if (e.value < 0)
          std::fill(towerDirty_.begin(), towerDirty_.end(), 1);
        else if (e.value < static_cast<int>(towerDirty_.size()))
          towerDirty_[static_cast<size_t>(e.value)] = 1;
        break;
      case EventKind::SphereMovedTower:
        if (GameObject* o = ObjectOf(e.a))
          if (GameObject* t = Tower(e.value)) o->SetParent(t, true);
        break;
      case EventKind::SwapStep:
        SwapStep(e, false);
        break;
      case EventKind::SwapLanded:
        SwapStep(e, true);
        break;
      case EventKind::DropBegun: {
        Drop drop{e.motion, rules::DropHeight(e.value), {}};
        for (SphereId id : spheresOf(e))
          if (GameObject* o = ObjectOf(id)) drop.starts.emplace_back(o->ref(), o->position());
        drops_.push_back(std::move(drop));
        break;
      }
      case EventKind::DropStep:
      case EventKind::DropLanded:
        for (Drop& d : drops_)
          if (d.motion == e.motion) {
            const float fall = e.kind == EventKind::DropLanded ? d.height : d.height * e.t;
            for (const auto& [ref, start] : d.starts)
              if (GameObject* o = ref.Get()) o->SetPosition(start - glm::vec3(0.0f, fall, 0.0f));
          }
        if (e.kind == EventKind::DropLanded)
          drops_.erase(std::remove_if(drops_.begin(), drops_.end(),
                                      [&](const Drop& d) { return d.motion == e.motion; }),
                       drops_.end());
        break;
      case EventKind::SlidesBegun: {
        Slides pass{e.motion, {}};
        for (SphereId id : spheresOf(e))
          if (GameObject* o = ObjectOf(id); o && match.board.Get(id))
            pass.slides.push_back({o->ref(), o->localPosition, SlotPosition(match.board.Get(id)->row)});
        slides_.push_back(std::move(pass));
        break;
      }
      case EventKind::SlidesStep:
        for (const Slides& pass : slides_)
          if (pass.motion == e.motion)
            for (const Slides::One& one : pass.slides)
              if (GameObject* o = one.sphere.Get())
                o->localPosition = one.start + (one.end - one.start) * e.t;
        break;
      case EventKind::SlidesEnded:
        slides_.erase(std::remove_if(slides_.begin(), slides_.end(),
                                     [&](const Slides& s) { return s.motion == e.motion; }),
                      slides_.end());
        break;
      case EventKind::SphereFiled:
        if (GameObject* o = ObjectOf(e.a))
          if (const Sphere* s = match.board.Get(e.a)) o->localPosition = SlotPosition(s->row);
        break;
      case EventKind::OverlayMade: {
        std::vector<Ref<GameObject>>& list = overlays_[static_cast<size_t>(e.overlay)];
        const auto index = static_cast<size_t>(e.value);
        if (list.size() <= index) list.resize(index + 1);
        GameObject* carrier = ObjectOf(e.a);
        if (e.flag) {  // moved to a special
          if (GameObject* o = list[index].Get(); o && carrier) o->SetParent(carrier);
          break;
        }
        const PrefabRef& prefab = overlayPrefabs[static_cast<size_t>(e.overlay)];
        if (!prefab || !carrier) break;
        GameObject* o = Instantiate(*prefab, carrier);
        o->localPosition = {0.0f, 0.0f, 0.0f};
        const auto& overlays = match.board.overlays(e.overlay);
        if (auto* marker = o->GetComponent<Iceball>(); marker && index < overlays.size()) {
          marker->row = overlays[index].row;
          marker->col = overlays[index].col;
        }
        list[index] = o->ref();
        break;
      }
      case EventKind::OverlayBroken:
        if (GameObject* o = OverlayObject(e.overlay, static_cast<size_t>(e.value))) Destroy(o);
        break;
      case EventKind::OverlaysCleared:
        for (Iceball* marker : world().FindObjectsOfType<Iceball>()) Destroy(marker->gameObject());
        for (std::vector<Ref<GameObject>>& list : overlays_) {
          for (const Ref<GameObject>& r : list) Destroy(r);
          list.clear();
        }
        break;
      case EventKind::OverlaysShown:
        for (const std::vector<Ref<GameObject>>& list : overlays_)
          for (const Ref<GameObject>& r : list)
            if (GameObject* o = r.Get(); o && o->childCount() > 0) o->GetChild(0)->SetActive(true);
        break;
      case EventKind::OverlaysDetached:
        for (const std::vector<Ref<GameObject>>& list : overlays_)
          for (const Ref<GameObject>& r : list)
            if (GameObject* o = r.Get()) o->SetParent(nullptr, true);
        break;
      case EventKind::Hit: {
        const PrefabRef& prefab = e.hit == rules::Hit::StarHit ? starHitPrefab : electroHitPrefab;
        if (!prefab) break;
        for (SphereId id : spheresOf(e))
          if (GameObject* o = ObjectOf(id)) Burst(*prefab, o->position());
        break;
      }
      case EventKind::ScoreText:
        if (GameObject* o = ObjectOf(e.a); o && scoreTextPrefab) {
          const GameObject* c = cam.Get();
          const glm::quat facing = c ? c->rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
          GameObject* text = Instantiate(*scoreTextPrefab, o->position(), facing);
          if (auto* t = text->GetComponentInChildren<TextMesh>()) t->text = std::to_string(e.value);
          if (auto* script = text->GetComponent<ScoreTextScript>()) script->counter = pointsCounter;
        }
        break;
      case EventKind::Cleared:
        if (e.value > 0) clearPitch_ = CascadePitch(e.value);
        break;
      case EventKind::SpecialWentOff:
        WentOff(match, e);
        break;
      case EventKind::Sound:
        // A special's sound stands in for its clearing's, which would cut it.
        if (e.value == kClearClip && (heardBlast_ >= 0 || blastHeard)) {
          if (heardBlast_ >= 0) PlayClip(blastClips[static_cast<size_t>(heardBlast_)], 1.0f);
          heardBlast_ = -1;
          blastHeard = true;
        } else {
          PlaySfx(e.value, e.value == kClearClip ? clearPitch_ : 1.0f);
        }
        break;
      default:
        break;
    }
  }
  // A special that went off in a frame that sounded no clearing (one that decided the level).
  if (heardBlast_ >= 0) PlayClip(blastClips[static_cast<size_t>(heardBlast_)], 1.0f);
  OrderTowers(match);
}

}  // namespace spindle
