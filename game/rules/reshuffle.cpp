#include "game/rules/reshuffle.h"

#include <string>
#include <utility>
#include <vector>

namespace spindle::rules {

Reshuffle::Reshuffle() : trial_(std::make_unique<Match>(0, 0, trialRandom_)) {}
Reshuffle::~Reshuffle() = default;

void Reshuffle::Observe(Match& match, bool atRest, MoveFinder& finder, Random& random) {
  if (atRest && !wasAtRest_) {
    const TagGrid now = ReadGrid(match.board);
    const bool changed = !left_ || !(*left_ == now);
    if (changed && on && !finder.HasMove(match)) Shuffle(match, finder, random);
  } else if (!atRest && wasAtRest_) {
    left_ = ReadGrid(match.board);
  }
  wasAtRest_ = atRest;
}

bool Reshuffle::Shuffle(Match& match, MoveFinder& finder, Random& random) {
  if (match.log) match.log->Info("No moves left: shuffling");
  const TagGrid before = ReadGrid(match.board);
  std::vector<std::pair<int, int>> cells;
  std::vector<TagId> colours;
  for (int c = 0; c < before.towers(); ++c)
    for (int r = 0; r < before.rows(); ++r) {
      const TagGrid::Cell& cell = before.cell(r, c);
      if (cell.tag == kNoTag || cell.lineClearer || !IsColor(cell.tag)) continue;
      cells.emplace_back(r, c);
      colours.push_back(cell.tag);
    }
  trial_->CopyBoardOf(match);
  for (int attempt = 0; attempt < kAttempts && !cells.empty(); ++attempt) {
    TagGrid deal = before;
    for (const auto& [r, c] : cells) deal.Set(r, c, kNoTag);
    std::vector<TagId> deck = colours;
    random.Shuffle(deck);
    DealWithoutLines(deal, cells, deck);
    // The deal tried on a copy of the board, by the rules' own check and move finder.
    for (const auto& [r, c] : cells)
      if (const Sphere* s = trial_->board.FiledInTower(c, r)) trial_->board.Get(s->id)->tag = deal.at(r, c);
    if (trial_->HasLine() || !finder.HasMove(*trial_)) continue;
    for (const auto& [r, c] : cells)
      if (deal.at(r, c) != before.at(r, c))
        if (const Sphere* s = match.board.FiledInTower(c, r)) match.Retag(s->id, deal.at(r, c));
    return true;
  }
  if (match.log)
    match.log->Error("No shuffle of the board's " + std::to_string(cells.size()) +
                     " ordinary spheres leaves a move; the board stays as it is");
  return false;
}

}  // namespace spindle::rules
