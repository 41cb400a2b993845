// Not built yet: placeholder bodies so the rest links.
#include "game/board/swipe_match.h"
#include "game/board/floating_text.h"

namespace spindle {

// NOLINTNEXTLINE
Task SwipeMatch::TimePop() { co_return; }
// NOLINTNEXTLINE
void SwipeMatch::PlaySfx(int id) {}
// NOLINTNEXTLINE
void SwipeMatch::AwardPoints(int points) {}
// NOLINTNEXTLINE
void ScoreTextScript::Start() {}
// NOLINTNEXTLINE
void ScoreTextScript::Update() {}
// NOLINTNEXTLINE
void ScoreTextScript::SelfDestroy() {}
// NOLINTNEXTLINE
void SelfDestroy::Start() {}
// NOLINTNEXTLINE
void SelfDestroy::DestroyObject() {}

}  // namespace spindle
