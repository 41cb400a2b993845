// Placing a level on a fresh board: labels, win-condition entries, preset balls and the
// ice-ball and trap-cell overlays.
#include <optional>
#include <string>

#include "game/board/board_layout.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_check.h"
#include "game/levels/load_json_data.h"

namespace spindle {

namespace {

std::string Count(const WinCondition& c) { return std::to_string(c.Done) + "/" + std::to_string(c.Need); }

Label* LabelOf(const GameObject& entry) { return entry.GetComponentInChildren<Label>(true); }

}  // namespace

void LoadJsonData::Update() {
  if (input().GetKeyDown(Key::T)) RefreshData();
}

void LoadJsonData::SetupLevel(int currentLevel) {
  GameObject* entries = WinCondParent.Get();
  if (entries)
    for (int i = 0; i < entries->childCount(); ++i) Destroy(entries->GetChild(i));
  // Overlays of the last level are no longer under its spheres: find them wherever they are.
  for (Iceball* marker : world().FindObjectsOfType<Iceball>()) Destroy(marker->gameObject());
  for (const auto* list : {&iceBalls, &trapCells})
    for (const Ref<GameObject>& r : *list) Destroy(r);
  iceBalls.clear();
  trapCells.clear();

  thisLevel = LevelAt(currentLevel);
  if (!thisLevel) {
    log().Error("No level " + std::to_string(currentLevel) + " to set up (" + std::to_string(levels.size()) +
                " levels loaded)");
    return;
  }
  Level& level = *thisLevel;
  if (Label* moves = totalMovesText.Get()) moves->text = "0/" + std::to_string(level.MaxMoves);
  if (Label* number = levelnum.Get()) number->text = std::to_string(currentLevel + 1);

  for (WinCondition& c : level.WinConditions) {
    c.Done = 0;
    if (c.Need < 1 || !winCondPrefab || !entries) continue;
    GameObject* entry = Instantiate(*winCondPrefab, entries);
    if (Label* l = LabelOf(*entry)) l->text = Count(c);
    const int picture = PictureIndexOf(c.Ball, c.Cell);
    if (picture >= 0 && picture < static_cast<int>(BallTypesSprites.size()) && entry->childCount() > 0)
      if (auto* image = entry->GetChild(0)->GetComponent<Image>())
        image->sprite = BallTypesSprites[static_cast<size_t>(picture)];
  }

  SwipeMatch* board = swipeMatch.Get();
  for (size_t b = 0; b < level.Balls.size(); ++b) {
    const Ball& ball = level.Balls[b];
    const std::string where = "Ball " + std::to_string(b) + " of level " + std::to_string(currentLevel + 1);
    const std::optional<std::pair<int, int>> cell = ParseCoordinates(ball.Coordinates);
    if (!cell) {
      log().Error(where + ": Coordinates \"" + ball.Coordinates +
                  "\" are not \"row,col\"; the ball is left out");
      continue;
    }
    const auto [row, col] = *cell;
    GameObject* tower = board ? board->Tower(col) : nullptr;
    if (!tower || row < 0 || row >= tower->childCount()) {
      log().Error(where + ": no sphere at row " + std::to_string(row) + ", col " + std::to_string(col) +
                  "; the ball is left out");
      continue;
    }
    GameObject* sphere = tower->GetChild(row);
    if (ball.isEnhanced)
      if (auto* s = sphere->GetComponent<SphereScript>()) s->isHorizontal = ball.Enhanced.isHorizontal;
    // A ball without a Type (the file's fault, named at load) leaves the sphere its own colour.
    if (!ball.Type.empty()) {
      sphere->tag = ball.Type;
      AssignMaterial(sphere, sphere->tag, static_cast<int>(b));
    }

    const bool glass = ball.Cell == "Glass", trap = ball.Cell == "Trap";
    const PrefabRef& prefab = glass ? iceBallPrefab : trapCellPrefab;
    if ((!glass && !trap) || !prefab) continue;
    GameObject* overlay = Instantiate(*prefab, sphere);
    overlay->localPosition = {0.0f, 0.0f, 0.0f};
    if (auto* marker = overlay->GetComponent<Iceball>()) {
      marker->row = row;
      marker->col = col;
    }
    (glass ? iceBalls : trapCells).push_back(overlay->ref());
  }

  SPINDLE_INVOKE(SetGlassAndTrap, 3.0f);
}

void LoadJsonData::AssignMaterial(GameObject* ball, const std::string& _tag, int ball_id) {
  const int colour = ColorIndexOf(_tag);
  if (colour < 0 || !ball || !thisLevel || ball_id < 0 ||
      ball_id >= static_cast<int>(thisLevel->Balls.size()))
    return;
  const SwipeMatch* board = swipeMatch.Get();
  auto* renderer = ball->GetComponent<MeshRenderer>();
  if (!board || !renderer) return;
  const Ball& record = thisLevel->Balls[static_cast<size_t>(ball_id)];
  const std::vector<MaterialRef>& from = record.isEnhanced ? board->EnhancedMaterials : board->Materials;
  const int index =
      record.isEnhanced ? EnhancedMaterialIndexOf(colour, record.Enhanced.isHorizontal) : colour;
  if (index >= 0 && index < static_cast<int>(from.size()))
    renderer->material = from[static_cast<size_t>(index)];
}

void LoadJsonData::RefreshData() {
  if (!thisLevel) return;
  const GameObject* entries = WinCondParent.Get();
  if (!entries) return;
  // Entries of the last level are still children until the end of the frame of setup.
  int child = 0;
  for (const WinCondition& c : thisLevel->WinConditions) {
    if (c.Need < 1) continue;
    while (child < entries->childCount() && entries->GetChild(child)->destroyPending()) ++child;
    if (child >= entries->childCount()) return;
    if (Label* l = LabelOf(*entries->GetChild(child))) l->text = Count(c);
    ++child;
  }
}

void LoadJsonData::SetGlassAndTrap() {
  for (const auto* list : {&iceBalls, &trapCells})
    for (const Ref<GameObject>& r : *list)
      if (GameObject* overlay = r.Get()) overlay->SetParent(nullptr, true);
}

}  // namespace spindle
