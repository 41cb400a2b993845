#pragma once
#include <vector>

#include "game/play/progress.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

/// The records screen: loads, sorts and shows the table when enabled.
class ScoreboardManager : public Component {
 public:
  play::HighScores* records = nullptr;
  std::vector<Ref<Label>> scoreText;
  std::vector<Ref<Label>> movesText;
  std::vector<Ref<Label>> timeText;
  void OnEnable() override;
  void UpdateHighScoreText();
  void SortLists();
  void ConvertTime();
};

}  // namespace spindle
