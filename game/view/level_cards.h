#pragma once
// The first time a level brings an element or a kind of goal, a card says what to do with it
// (on a fresh install's first level the colour goal's card comes first, then the first-level
// guide shows how). The level waits under the card until a tap puts it away. Each card shows once for good:
// the cards seen are kept in the settings, a bit each under one key.
#include <string>
#include <vector>

#include "game/play/play_state.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class LevelCards final : public Component {
 public:
  static constexpr const char* kSeenKey = "CardsSeen";
  /// What a card is about: its bit in the settings.
  enum Kind : int { Ice = 1, Trap = 2, BombGoal = 4, ColourGoal = 8 };

  play::PlayState* play = nullptr;
  Ref<GameObject> card;  ///< over the board; a tap anywhere on it puts it away
  Ref<Label> text;
  Ref<Image> picture;
  std::vector<SpriteRef> pictures;  ///< the goals' pictures (see PictureIndexOf)

  /// The kinds `level` brings (its cells' overlays, its goals), as bits.
  static int KindsOf(const Level& level);
  /// What the card of `kind` says on `level`.
  static std::string TextOf(Kind kind, const Level& level);

  void Update() override;
  /// A level's board is up: the cards of the kinds it brings that were never shown, one by one.
  void LevelBegins();
  /// The tap on the card: the next card, or the level goes on.
  void Dismiss();
  bool showing() const;

 private:
  int Seen() const;
  void ShowNext();
  int pending_ = 0;
  int seenHere_ = 0;  ///< without a settings store
};

}  // namespace spindle
