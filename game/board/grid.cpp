// The board model: building, emptying and addressing the towers.
#include <algorithm>

#include "game/board/board_layout.h"
#include "game/board/move_finder.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/rearrangement/rearrangement.h"
#include "game/startgrid/grid_match_fixer.h"

namespace spindle {

void SphereScript::SetRowCol() {
  GameObject* self = gameObject();
  row = self->GetSiblingIndex();
  if (GameObject* tower = self->parent()) col = tower->GetSiblingIndex();
}

void SwipeMatch::Start() { gameState = false; }

GameObject* SwipeMatch::Tower(int col) const {
  if (col < 0 || col >= towerCount()) return nullptr;
  return SphereParents[static_cast<size_t>(col)].Get();
}

Rearrangement* SwipeMatch::rearrangement() const { return GetComponent<Rearrangement>(); }
GridMatchFixer* SwipeMatch::fixer() const { return GetComponent<GridMatchFixer>(); }

Level* SwipeMatch::CurrentLevel() const {
  LoadJsonData* data = levelData.Get();
  return data ? data->LevelAt(LevelManager::level_id) : nullptr;
}

MaterialRef SwipeMatch::MaterialForTag(const std::string& tag) const {
  for (size_t k = 0; k < tagsList.size() && k < Materials.size(); ++k)
    if (tagsList[k] == tag) return Materials[k];
  return nullptr;
}

GameObject* SwipeMatch::MakeSphere(const PrefabRef& prefab, int col, int row, glm::vec3 localPosition) {
  GameObject* tower = Tower(col);
  if (!tower || !prefab) return nullptr;
  GameObject* sphere = Instantiate(*prefab, tower);
  sphere->localPosition = localPosition;
  if (auto* s = sphere->GetComponent<SphereScript>()) {
    s->row = row;
    s->col = col;
  }
  return sphere;
}

void SwipeMatch::ColorSphere(GameObject* sphere, const std::string& tag) const {
  if (!sphere) return;
  sphere->tag = tag;
  if (auto* mr = sphere->GetComponent<MeshRenderer>())
    if (MaterialRef m = MaterialForTag(tag)) mr->material = m;
}

std::vector<Ref<GameObject>> SwipeMatch::MakeColumn(int col, bool colored) {
  std::vector<Ref<GameObject>> column;
  for (int r = 0; r < totalRows; ++r) {
    GameObject* sphere = MakeSphere(spherePrefab, col, r, CreationPosition(r));
    if (!sphere) break;
    if (colored) {
      ColorSphere(sphere, RandomLevelColor());
      PlaceInner(sphere);
    }
    column.push_back(sphere->ref());
  }
  return column;
}

SphereScript* SwipeMatch::GetSphereInRow(GameObject* tower, int row) const {
  if (!tower) return nullptr;
  for (int i = 0; i < tower->childCount(); ++i)
    if (auto* s = tower->GetChild(i)->GetComponent<SphereScript>())
      if (s->row == row) return s;
  return nullptr;
}

void SwipeMatch::ClearGrid() {
  for (int c = 0; c < towerCount(); ++c)
    if (GameObject* tower = Tower(c))
      for (int i = 0; i < tower->childCount(); ++i) Destroy(tower->GetChild(i));
}

void SwipeMatch::DealStartColors() {
  const std::vector<std::string> colors = LevelColors();
  const int towers = static_cast<int>(NewCols.size());
  // The deck: every colour once per round, as many cards as there are spheres, shuffled
  // (Fisher-Yates).
  size_t cells = 0;
  for (const Columns& column : NewCols) cells += column.SelectedCols.size();
  std::vector<int> deck(cells);
  for (size_t i = 0; i < cells; ++i) deck[i] = static_cast<int>(i % colors.size());
  world().random.Shuffle(deck);

  // Dealt tower by tower, bottom up; each cell takes the first card left that makes no line
  // with the cells dealt before it (the first card left where every card would), so the
  // fixer has little to recolour and the shares stay even.
  BoardTags dealt(towers, totalRows);
  std::vector<std::pair<int, int>> order;
  for (int c = 0; c < towers; ++c)
    for (int r = 0;
         r < static_cast<int>(NewCols[static_cast<size_t>(c)].SelectedCols.size()) && r < totalRows; ++r)
      order.emplace_back(r, c);
  std::vector<std::string> cards;
  cards.reserve(deck.size());
  for (int card : deck) cards.push_back(colors[static_cast<size_t>(card)]);
  DealWithoutRuns(dealt, order, cards);
  for (const auto& [r, c] : order)
    ColorSphere(NewCols[static_cast<size_t>(c)].SelectedCols[static_cast<size_t>(r)].Get(), dealt.Tag(r, c));
}

Task SwipeMatch::CreateNewGrid() {
  co_await Seconds(1.0);
  log().Info("Inside create new grid");
  NewCols.clear();
  for (int c = 0; c < towerCount(); ++c) NewCols.push_back(Columns{MakeColumn(c, false), {}, {}});
  DealStartColors();
  if (LoadJsonData* data = levelData.Get()) data->SetupLevel(LevelManager::level_id);
  if (GridMatchFixer* f = fixer()) f->Fix();
  inProcess = false;
  swapTurnOpen = false;
  levelDecided = false;  // a new board is a new game
  cascadeChecks = 0;
}

}  // namespace spindle
