#include "game/board/board_tags_of.h"

#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"

namespace spindle {

BoardTags ReadBoardTags(const SwipeMatch& board) {
  BoardTags tags(board.towerCount(), board.totalRows);
  for (int c = 0; c < board.towerCount(); ++c) {
    const GameObject* tower = board.Tower(c);
    if (!tower) continue;
    for (int i = 0; i < tower->childCount(); ++i) {
      const GameObject* child = tower->GetChild(i);
      const auto* s = child->GetComponent<SphereScript>();
      if (!s || child->destroyPending() || s->row < 0 || s->row >= tags.rows() || s->col != c) continue;
      if (tags.at(s->row, c).kind >= 0) continue;  // the first one filed there, as the game finds it
      tags.Set(s->row, c, child->tag, s->isEnhanced, s->isHorizontal);
    }
  }
  if (const LoadJsonData* data = board.levelData.Get()) {
    auto lay = [&](const std::vector<Ref<GameObject>>& overlays, bool trap) {
      for (const Ref<GameObject>& ref : overlays) {
        const GameObject* o = ref.Get();
        const auto* cell = o ? o->GetComponent<Iceball>() : nullptr;
        if (!cell || o->destroyPending() || cell->row < 0 || cell->row >= tags.rows() || cell->col < 0 ||
            cell->col >= tags.towers())
          continue;
        if (trap)
          tags.SetTrap(cell->row, cell->col);
        else
          tags.SetIce(cell->row, cell->col);
      }
    };
    lay(data->iceBalls, false);
    lay(data->trapCells, true);
  }
  return tags;
}

}  // namespace spindle
