// Not built yet: placeholder bodies so the rest links.
#include "game/board/swipe_match.h"

namespace spindle {

// NOLINTNEXTLINE
void SwipeMatch::CheckAllMatches() {}
// NOLINTNEXTLINE
void SwipeMatch::CheckRowForMatches(int row) {}
// NOLINTNEXTLINE
void SwipeMatch::HandleMatch(const std::vector<GameObject*>& currentMatch, const std::string& matchtype) {}
// NOLINTNEXTLINE
void SwipeMatch::CheckColumnForMatches(int col) {}
// NOLINTNEXTLINE
void SwipeMatch::RemoveDuplicates(std::vector<Ref<GameObject>>& list) const {}
// NOLINTNEXTLINE
bool SwipeMatch::IsSwipedSphere(GameObject* sphere) const { return false; }
// NOLINTNEXTLINE
void SwipeMatch::AddToCurrentSelected(const std::vector<GameObject*>& matches, const std::string& enh_type) {}
// NOLINTNEXTLINE
void SwipeMatch::AddSuperBallInfo(int row, int col, const std::string& name, const std::string& type, const std::string& color) {}

}  // namespace spindle
