// Not built yet: placeholder bodies so the rest links.
#include "game/board/swipe_match.h"
#include "game/board/countdown_timer.h"

namespace spindle {

// NOLINTNEXTLINE
Task SwipeMatch::reArrangeDelay() { co_return; }
// NOLINTNEXTLINE
void SwipeMatch::CheckWin() {}
// NOLINTNEXTLINE
void SwipeMatch::UpdateWinConditions(const std::string& ball, const std::string& cell) {}
// NOLINTNEXTLINE
void SwipeMatch::Gameover() {}
// NOLINTNEXTLINE
void SwipeMatch::ConvertTime(int totalSeconds) {}
// NOLINTNEXTLINE
void SwipeMatch::UpdateHighScores(int newScore, int newMoves, int newTime) {}
// NOLINTNEXTLINE
void CountdownTimer::Start() {}
// NOLINTNEXTLINE
void CountdownTimer::Update() {}
// NOLINTNEXTLINE
void CountdownTimer::StartTicking() {}
// NOLINTNEXTLINE
Task CountdownTimer::Go() { co_return; }
// NOLINTNEXTLINE
void CountdownTimer::DisplayTime(float timeToDisplay) {}

}  // namespace spindle
