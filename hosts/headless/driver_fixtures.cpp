// The driver's fixtures: boards laid by tag and game fields set directly, for tests.
#include "game/control/board_controller.h"
#include "game/play/play_state.h"
#include "game/view/looks.h"
#include "hosts/headless/driver.h"
#include "hosts/headless/driver_support.h"

namespace spindle {

using namespace driver;

namespace {

/// set_tags kinds that make a special: "ColorBomb", "RowClearer:<colour>", "TowerClearer:<colour>".
bool IsSpecialKind(const std::string& kind) {
  return kind == "ColorBomb" || kind.rfind("RowClearer:", 0) == 0 || kind.rfind("TowerClearer:", 0) == 0;
}

/// Puts a real special in the sphere's cell, made as a clearing makes one, and takes the sphere away.
void PlaceSpecial(rules::Match& match, rules::SphereId sphere, const std::string& kind) {
  rules::Leaves name = rules::Leaves::ColorBomb;
  rules::LineAxis type = rules::LineAxis::Normal;
  rules::TagId color = rules::kNoTag;
  if (kind != "ColorBomb") {
    const size_t colon = kind.find(':');
    name = rules::Leaves::LineClearer;
    type = kind.compare(0, colon, "RowClearer") == 0 ? rules::LineAxis::Ring : rules::LineAxis::Tower;
    const std::string colour = kind.substr(colon + 1);
    if (ColorIndexOf(colour) < 0)
      Fail("a line clearer's colour is one of Red, Blue, Green, Yellow, Purple, Cyan: " + kind);
    color = match.board.tags.Intern(colour);
  }
  if (match.PlaceSpecial(sphere, name, type, color) == rules::kNoSphere)
    Fail("no special could be made for " + kind);
}

}  // namespace

/// A fixture that replaces spheres would, while a swap or a cascade runs, pull a moving sphere
/// from its partner, so it waits until the turn is over. Fields (`set`) change no sphere.
void RefuseDuringATurn(const play::PlayState& play, const std::string& what) {
  if (play.match.turn.Open()) Fail(what + " is refused while a swap or a cascade runs");
}

json Driver::SetTags(const json& cmd) {
  BoardController* controller = game_->controller();
  if (!controller || !controller->play) Fail("no board in this scene");
  play::PlayState& play = *controller->play;
  rules::Match& match = play.match;
  RefuseDuringATurn(play, "set_tags");
  if (!cmd.contains("towers") || !cmd["towers"].is_array())
    Fail("set_tags needs \"towers\": [[tag or null, ...], ...]");
  const json& towers = cmd["towers"];
  if (towers.size() > static_cast<size_t>(match.board.towers()))
    Fail("set_tags: the board has " + std::to_string(match.board.towers()) + " towers");
  // Every tag is checked before any sphere changes: a refused fixture leaves the board as it was.
  struct Change {
    rules::SphereId sphere;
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
      const rules::Sphere* s = match.board.FiledInTower(static_cast<int>(c), static_cast<int>(r));
      if (!s) Fail("no sphere at row " + std::to_string(r) + " of tower " + std::to_string(c));
      changes.push_back({s->id, tag});
    }
  }
  for (const Change& change : changes) {
    if (IsSpecialKind(change.tag))
      PlaceSpecial(match, change.sphere, change.tag);
    else
      match.Retag(change.sphere, match.board.tags.Intern(change.tag));
  }
  controller->Present();
  return json{{"ok", true}, {"changed", static_cast<int>(changes.size())}};
}

json Driver::SetField(const json& cmd) {
  BoardController* controller = game_->controller();
  if (!controller || !controller->play) Fail("no board in this scene");
  play::PlayState& play = *controller->play;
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
    play.match.score.moves = static_cast<int>(Checked(v, "\"value\" of moveCount", kCounts));
  } else if (f == "timeRemaining") {
    play.countdown.timeRemaining = static_cast<float>(Checked(v, "\"value\" of timeRemaining", {-1e6, 1e6}));
  } else if (f == "currentPoints") {
    play.match.score.points = static_cast<int>(Checked(v, "\"value\" of currentPoints", kCounts));
  } else if (f == "level_id") {
    play.SetLevel(static_cast<int>(Checked(v, "\"value\" of level_id", {0, 1e6})));
  } else if (f == "gameState") {
    play.inputOpen = flag();
  } else if (f == "inProcess") {
    play.match.ForceBusy(flag());
  } else {
    Fail("unknown field: " + f);
  }
  return json{{"ok", true}};
}

}  // namespace spindle
