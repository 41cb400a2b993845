// The driver's fixtures: boards laid by tag and game fields set directly, for tests.
#include "game/board/countdown_timer.h"
#include "game/board/dressing.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/startgrid/color_tools.h"
#include "hosts/headless/driver.h"
#include "hosts/headless/driver_support.h"

namespace spindle {

using namespace driver;

namespace {

/// set_tags kinds that make a special: "ColorBomb", "RowClearer:<colour>", "TowerClearer:<colour>".
bool IsSpecialKind(const std::string& kind) {
  return kind == "ColorBomb" || kind.rfind("RowClearer:", 0) == 0 || kind.rfind("TowerClearer:", 0) == 0;
}

/// Puts a real special in the sphere's cell, made from its template as a clearing makes it
/// (same row, col, sibling index and position), and takes the sphere away.
void PlaceSpecial(SwipeMatch& sm, GameObject* sphere, const std::string& kind) {
  SpecialKind name = SpecialKind::ColorBomb;
  LineType type = LineType::Normal;
  std::string color;
  if (kind != "ColorBomb") {
    const size_t colon = kind.find(':');
    name = SpecialKind::Enhanced;
    type = kind.compare(0, colon, "RowClearer") == 0 ? LineType::Row : LineType::Col;
    color = kind.substr(colon + 1);
    if (ColorIndexOf(color) < 0)
      Fail("a line clearer's colour is one of Red, Blue, Green, Yellow, Purple, Cyan: " + kind);
  }
  const auto* s = sphere->GetComponent<SphereScript>();
  const int row = s->row, col = s->col;
  GameObject* tower = sm.Tower(col);
  const int before = tower ? tower->childCount() : 0;
  sm.CreateSuperball(row, col, name, sphere->position(), type, color);
  if (!tower || tower->childCount() != before + 1) Fail("no special could be made for " + kind);
  GameObject* special = nullptr;
  for (int i = 0; i < tower->childCount() && !special; ++i) {
    GameObject* child = tower->GetChild(i);
    const auto* cs = child->GetComponent<SphereScript>();
    if (child != sphere && cs && cs->row == row && cs->col == col && !child->destroyPending())
      special = child;
  }
  // Overlays still riding on the sphere move to the special instead of going with it.
  for (int i = sphere->childCount() - 1; i >= 0; --i)
    if (GameObject* child = sphere->GetChild(i); special && child->GetComponent<Iceball>())
      child->SetParent(special);
  sphere->SetActive(false);
  sm.world().Destroy(sphere);
}

}  // namespace

/// A fixture that replaces spheres would, while a swap or a cascade runs, pull a moving sphere
/// from its partner, so it waits for the board to rest. Fields (`set`) change no sphere.
void RefuseDuringATurn(const SwipeMatch& sm, const std::string& what) {
  if (sm.inProcess) Fail(what + " is refused while a swap or a cascade runs (inProcess)");
}

json Driver::SetTags(const json& cmd) {
  SwipeMatch* sm = game_->board();
  if (!sm) Fail("no board in this scene");
  RefuseDuringATurn(*sm, "set_tags");
  if (!cmd.contains("towers") || !cmd["towers"].is_array())
    Fail("set_tags needs \"towers\": [[tag or null, ...], ...]");
  const json& towers = cmd["towers"];
  if (towers.size() > static_cast<size_t>(sm->towerCount()))
    Fail("set_tags: the board has " + std::to_string(sm->towerCount()) + " towers");
  // Every tag is checked before any sphere changes: a refused fixture leaves the board as it was.
  struct Change {
    SphereScript* sphere;
    std::string tag;
  };
  std::vector<Change> changes;
  for (size_t c = 0; c < towers.size(); ++c) {
    if (!towers[c].is_array()) Fail("each tower is an array of tags, bottom-up");
    for (size_t r = 0; r < towers[c].size(); ++r) {
      const json& t = towers[c][r];
      if (t.is_null()) continue;
      if (!t.is_string()) Fail("a tag is a string or null");
      const std::string tag = t.get<std::string>();
      if (!IsSpecialKind(tag) && ColorIndexOf(tag) < 0)
        Fail(
            "a tag is a colour (Red, Blue, Green, Yellow, Purple, Cyan), \"ColorBomb\", "
            "\"RowClearer:<colour>\" or \"TowerClearer:<colour>\"");
      if (IsSpecialKind(tag) && tag != "ColorBomb" && ColorIndexOf(tag.substr(tag.find(':') + 1)) < 0)
        Fail("a line clearer's colour is one of Red, Blue, Green, Yellow, Purple, Cyan: " + tag);
      SphereScript* s = sm->GetSphereInRow(sm->Tower(static_cast<int>(c)), static_cast<int>(r));
      if (!s) Fail("no sphere at row " + std::to_string(r) + " of tower " + std::to_string(c));
      changes.push_back({s, tag});
    }
  }
  for (const Change& change : changes) {
    GameObject* sphere = change.sphere->gameObject();
    const std::string& tag = change.tag;
    if (IsSpecialKind(tag)) {
      PlaceSpecial(*sm, sphere, tag);
      continue;
    }
    sm->RecolorSphere(sphere, tag);
  }
  return json{{"ok", true}, {"changed", static_cast<int>(changes.size())}};
}

json Driver::SetField(const json& cmd) {
  SwipeMatch* sm = game_->board();
  if (!sm) Fail("no board in this scene");
  if (!cmd.contains("field") || !cmd["field"].is_string() || !cmd.contains("value"))
    Fail("set needs field and value");
  const std::string f = cmd["field"].get<std::string>();
  const json& v = cmd["value"];
  // Counts stay far enough below INT_MAX that the moves and clears of a game cannot overflow them.
  constexpr Range kCounts{0, 1e9};
  auto flag = [&] {
    if (!v.is_boolean()) Fail("\"value\" of " + f + " must be true or false");
    return v.get<bool>();
  };
  if (f == "moveCount") {
    sm->moveCount = static_cast<int>(Checked(v, "\"value\" of moveCount", kCounts));
  } else if (f == "timeRemaining") {
    const float seconds = static_cast<float>(Checked(v, "\"value\" of timeRemaining", {-1e6, 1e6}));
    if (CountdownTimer* t = sm->timer.Get()) t->timeRemaining = seconds;
  } else if (f == "currentPoints") {
    sm->currentPoints = static_cast<int>(Checked(v, "\"value\" of currentPoints", kCounts));
  } else if (f == "level_id") {
    LevelManager::level_id = static_cast<int>(Checked(v, "\"value\" of level_id", {0, 1e6}));
  } else if (f == "gameState") {
    sm->gameState = flag();
  } else if (f == "inProcess") {
    sm->inProcess = flag();
  } else {
    Fail("unknown field: " + f);
  }
  return json{{"ok", true}};
}

}  // namespace spindle
