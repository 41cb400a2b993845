// The records screen: ten rows of rank, score, moves and time.
#include "game/records/scoreboard_manager.h"

#include <string>
#include <utility>

#include "game/records/game_data.h"

namespace spindle {

namespace {

std::string TimeText(int seconds) {
  return std::to_string(seconds / 60) + "m:" + std::to_string(seconds % 60) + "s";
}

void SetText(const std::vector<Ref<Label>>& labels, size_t i, const std::string& text) {
  if (i < labels.size())
    if (Label* l = labels[i].Get()) l->text = text;
}

std::string NumberOrEmpty(int value) { return value == 0 ? std::string() : std::to_string(value); }

}  // namespace

void ScoreboardManager::OnEnable() {
  if (const ISettingsStore* store = world().services.settings) GameData::LoadHighScores(*store);
  UpdateHighScoreText();
}

void ScoreboardManager::UpdateHighScoreText() {
  SortLists();
  for (size_t i = 0; i < GameData::highScores.size(); ++i) {
    // The rank sits on the first child of the row that holds the score label.
    if (i < scoreText.size())
      if (Label* score = scoreText[i].Get())
        if (GameObject* row = score->gameObject()->parent())
          if (GameObject* first = row->childCount() > 0 ? row->GetChild(0) : nullptr)
            if (auto* rank = first->GetComponent<Label>()) rank->text = std::to_string(i + 1) + ".";
    SetText(scoreText, i, NumberOrEmpty(GameData::highScores[i]));
    SetText(movesText, i, NumberOrEmpty(GameData::highMoves[i]));
    SetText(timeText, i, GameData::highTimes[i] == 0 ? std::string() : TimeText(GameData::highTimes[i]));
  }
}

void ScoreboardManager::SortLists() {
  // Every pair, both ways round: highest first. Equal scores do not keep their order.
  const size_t n = GameData::highScores.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (GameData::highScores[i] > GameData::highScores[j]) {
        std::swap(GameData::highScores[i], GameData::highScores[j]);
        std::swap(GameData::highMoves[i], GameData::highMoves[j]);
        std::swap(GameData::highTimes[i], GameData::highTimes[j]);
      }
}

void ScoreboardManager::ConvertTime() {
  for (size_t i = 0; i < GameData::highTimes.size(); ++i)
    if (GameData::highTimes[i] > 0) SetText(timeText, i, TimeText(GameData::highTimes[i]));
}

}  // namespace spindle
