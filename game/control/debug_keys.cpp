#include "game/control/debug_keys.h"

#include <string>
#include <vector>

#include "game/control/board_controller.h"
#include "game/rules/lines.h"
#include "game/view/board_view.h"
#include "game/view/hud.h"
#include "game/view/interstitial.h"
#include "platform/components.h"

namespace spindle {

namespace {

glm::vec4 ColorOf(const GameObject* sphere) {
  const auto* r = sphere ? sphere->GetComponent<MeshRenderer>() : nullptr;
  return r ? r->color() : glm::vec4(0.0f);
}

/// Colours as keys for the line finder: equal colours share one.
std::vector<int> ColorKeys(const std::vector<glm::vec4>& colours) {
  std::vector<glm::vec4> seen;
  std::vector<int> keys;
  for (const glm::vec4& c : colours) {
    int key = -1;
    for (size_t k = 0; k < seen.size() && key < 0; ++k)
      if (SameColor(seen[k], c)) key = static_cast<int>(k);
    if (key < 0) {
      key = static_cast<int>(seen.size());
      seen.push_back(c);
    }
    keys.push_back(key);
  }
  return keys;
}

constexpr const char* kThree = "Three or more spheres of the same color are placed consecutively.";
constexpr const char* kNoThree = "No three or more spheres of the same color are placed consecutively.";

}  // namespace

bool SameColor(const glm::vec4& a, const glm::vec4& b) {
  const glm::vec4 d = a - b;
  const float sq = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
  const float eps = 0.00001f;
  return sq < eps * eps;
}

void DebugKeys::Update() {
  BoardController* c = controller.Get();
  const InputState& in = input();
  if (c && c->play) {
    if (in.GetKeyDown(Key::UpArrow)) c->play->match.RowChecker();
    if (in.GetKeyDown(Key::Space)) c->play->match.RemoveDuplicates();
    if (in.GetKeyDown(Key::T))
      if (Hud* h = c->hud.Get()) h->CountGoals(*c->play);
  }
  if (in.GetKeyDown(Key::H))
    if (Interstitial* i = ad.Get()) i->ShowInterstitialAd();
}

void CheckRows(const BoardController& controller) {
  const BoardView* view = controller.view.Get();
  if (!view || !controller.play) return;
  Log& log = controller.world().log;
  for (int r = 0; r < controller.play->match.board.rows(); ++r) {
    log.Info("Checking row " + std::to_string(r));
    // The sphere at the row's place in every tower that has one, round the ring.
    std::vector<glm::vec4> ring;
    for (int c = 0; c < static_cast<int>(view->towers.size()); ++c)
      if (const GameObject* tower = view->Tower(c); tower && r < tower->childCount())
        ring.push_back(ColorOf(tower->GetChild(r)));
    for (int ahead : rules::EqualNeighboursAhead(ColorKeys(ring))) {
      if (ahead >= 1) log.Info("2");
      if (ahead < 2) continue;
      log.Info("3");
      log.Info(kThree);
      return;
    }
    log.Info(kNoThree);
  }
}

void SphereChecker::Start() { CheckConsecutiveColors(); }

void SphereChecker::CheckConsecutiveColors() {
  // Entries for spheres that have since gone are left out of the ring.
  std::vector<glm::vec4> ring;
  for (const Ref<GameObject>& s : spheres)
    if (GameObject* o = s.Get()) ring.push_back(ColorOf(o));
  for (int ahead : rules::EqualNeighboursAhead(ColorKeys(ring)))
    if (ahead == 2) {
      log().Info(kThree);
      return;
    }
  log().Info(kNoThree);
}

}  // namespace spindle
