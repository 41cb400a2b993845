// The records screen: ten rows of rank, score, moves and time.
#include "game/view/records_screen.h"

#include <string>
#include <utility>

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
  if (!records) return;
  if (const ISettingsStore* store = world().services.settings) records->Load(*store);
  UpdateHighScoreText();
}

void ScoreboardManager::UpdateHighScoreText() {
  SortLists();
  for (size_t i = 0; i < records->scores.size(); ++i) {
    // The rank sits on the first child of the row that holds the score label.
    if (i < scoreText.size())
      if (Label* score = scoreText[i].Get())
        if (GameObject* row = score->gameObject()->parent())
          if (GameObject* first = row->childCount() > 0 ? row->GetChild(0) : nullptr)
            if (auto* rank = first->GetComponent<Label>()) rank->text = std::to_string(i + 1) + ".";
    SetText(scoreText, i, NumberOrEmpty(records->scores[i]));
    SetText(movesText, i, NumberOrEmpty(records->moves[i]));
    SetText(timeText, i, records->times[i] == 0 ? std::string() : TimeText(records->times[i]));
  }
}

void ScoreboardManager::SortLists() { records->Sort(); }

void ScoreboardManager::ConvertTime() {
  for (size_t i = 0; i < records->times.size(); ++i)
    if (records->times[i] > 0) SetText(timeText, i, TimeText(records->times[i]));
}

}  // namespace spindle
