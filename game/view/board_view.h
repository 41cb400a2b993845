#pragma once
// The board on screen: a scene object for every sphere and overlay of the rules' board, kept in
// step with it from the rules' events (made, recoloured, dressed, taken off, the towers' order)
// and moved as the rules' slides, drops and swaps go; and the clearings' hits, floating score
// texts and sounds. It decides nothing.
#include <memory>
#include <vector>

#include "game/rules/events.h"
#include "game/rules/match.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

using rules::OverlayKind;
using rules::SphereId;

/// On every sphere's scene object: the number of the rules' sphere it shows.
class SphereView final : public Component {
 public:
  SphereId id = rules::kNoSphere;
};

/// What goes off when a special does, each with its own sparks and sound: a line clearer
/// along its ring or its tower, a colour bomb, and two specials swapped together (bigger).
enum class Blast : uint8_t { RingClearer, TowerClearer, ColorBomb, Pair };
inline constexpr size_t kBlasts = 4;
/// The name of a blast's sparks ("RingBlast", "TowerBlast", "BombBlast", "PairBlast").
const char* NameOf(Blast blast);

/// The effect clip of a clearing (the rules' number for it).
inline constexpr int kClearClip = 1;
/// The pitch the clearing sound of a turn's `check`-th check that found lines plays at: a
/// whole tone higher for each check of the cascade, up to an octave.
float CascadePitch(int check);

/// On every ice ball and trap cell: the cell it covers.
class Iceball final : public Component {
 public:
  int row = 0;
  int col = 0;
};

class BoardView final : public Component {
 public:
  // ---- what the scene gives ----
  std::vector<Ref<GameObject>> towers;  ///< index = col
  std::vector<float> yaws;              ///< per tower, the yaw that turns a sphere's shape outward
  /// The template of each kind of sphere, by what it is made from (the rows of the made table).
  std::array<PrefabRef, rules::kMade.size()> prefabs;
  const PrefabRef& PrefabOf(rules::Made made) const { return prefabs[static_cast<size_t>(made)]; }
  std::vector<MaterialRef> materials;          ///< by colour index
  std::vector<MaterialRef> enhancedMaterials;  ///< see kEnhancedMaterialColors
  std::vector<PrefabRef> innerObjects;         ///< by colour index
  /// Each overlay's look, by kind (the rows of the overlay table).
  std::array<PrefabRef, rules::kOverlayKinds> overlayPrefabs;
  PrefabRef starHitPrefab, electroHitPrefab, scoreTextPrefab;
  Ref<GameObject> cam;            ///< score texts face it
  Ref<GameObject> pointsCounter;  ///< score texts fly to it
  Ref<AudioSource> sfx;
  std::vector<std::shared_ptr<AudioClip>> clips;
  /// Each blast's sparks and sound, by Blast; the sound plays in place of the clearing's.
  std::array<PrefabRef, kBlasts> blastPrefabs;
  std::array<std::shared_ptr<AudioClip>, kBlasts> blastClips;

  /// Follows the rules' events (in order) on `match`'s board.
  void Apply(const rules::Match& match, const rules::Events& events);

  /// The scene object of a sphere, or null.
  GameObject* ObjectOf(SphereId id) const;
  /// The sphere a scene object shows, or none.
  SphereId SphereOf(const GameObject* object) const;
  /// The scene object of an overlay, or null once it is gone.
  GameObject* OverlayObject(OverlayKind kind, size_t index) const;
  GameObject* Tower(int col) const;
  /// The material of a colour tag, or null for any other tag.
  MaterialRef MaterialForTag(const std::string& tag) const;
  /// Plays effect clip `id` unless the player has effects off ("No sound clip N" for none).
  void PlaySfx(int id, float pitch = 1.0f);

 private:
  struct Drop {
    uint32_t motion = 0;
    float height = 0.0f;
    std::vector<std::pair<Ref<GameObject>, glm::vec3>> starts;  ///< world positions
  };
  struct Slides {
    uint32_t motion = 0;
    struct One {
      Ref<GameObject> sphere;
      glm::vec3 start, end;  ///< in its tower
    };
    std::vector<One> slides;
  };
  struct Swap {
    SphereId a = rules::kNoSphere, b = rules::kNoSphere;
    glm::vec3 p1{0.0f}, p2{0.0f};  ///< world positions at the start
  };
  void Made(const rules::Match& match, const rules::Event& e);
  void Retagged(const rules::Match& match, SphereId id);
  void Dressed(const rules::Match& match, SphereId id);
  void SpecialLook(const rules::Match& match, SphereId id);
  void SwapStep(const rules::Event& e, bool landed);
  void OrderTowers(const rules::Match& match);
  /// Plays `clip` unless the player has effects off: a new sound cuts the one playing.
  void PlayClip(const std::shared_ptr<AudioClip>& clip, float pitch);
  /// A special's going off: its sparks now; the frame's loudest blast is heard.
  void WentOff(const rules::Match& match, const rules::Event& e);
  /// A burst of `prefab` at a world point, calm when motion is reduced; its sparks, if it has any.
  ParticleBurst* Burst(const Prefab& prefab, glm::vec3 at);
  /// Sparks of `blast` at a world point, `delay` seconds from now, in `color` (its own for a
  /// negative alpha).
  void Spark(Blast blast, glm::vec3 at, float delay, glm::vec4 color);
  Swap& SwapOf(SphereId a, SphereId b);
  void Keep(SphereId id, GameObject* object);

  /// The scene object of each sphere, by the slot part of its number.
  std::vector<std::pair<SphereId, Ref<GameObject>>> objects_;
  std::array<std::vector<Ref<GameObject>>, rules::kOverlayKinds>
      overlays_;  ///< by kind, as the board lists them
  std::vector<Drop> drops_;
  std::vector<Slides> slides_;
  std::vector<Swap> swaps_;
  std::vector<char> towerDirty_;
  float clearPitch_ = 1.0f;  ///< the pitch of the frame's clearing sound (the cascade's check)
  int heardBlast_ = -1;      ///< the frame's loudest blast, to be heard; -1: none
};

}  // namespace spindle
