#include "game/records/game_data.h"

namespace spindle {

std::array<int, 10> GameData::highScores{};
std::array<int, 10> GameData::highMoves{};
std::array<int, 10> GameData::highTimes{};
bool GameData::loaded_ = false;

}  // namespace spindle
