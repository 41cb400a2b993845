#pragma once
// Advertising SDKs that need no network: house ads shown from local creatives, and a
// scripted double for tests.
#include <memory>
#include <string>

#include "platform/ads.h"

namespace spindle {

class World;

/// Seconds a house ad stays up when nobody closes it: about as long as a replay takes
/// to open the board again.
inline constexpr float kHouseAdSeconds = 4.0f;

/// House ads: every load succeeds on the next poll with one of a few local creatives;
/// showing one puts a full-screen panel over the game (an image, a headline and a close
/// button named "HouseAdClose") in `world`'s scene until it is closed or
/// kHouseAdSeconds have passed. An ad can be shown once, as with network SDKs.
std::unique_ptr<IAdsSdk> MakeHouseAds(World& world);

/// An SDK whose loads all fail with `error` on the next poll.
std::unique_ptr<IAdsSdk> MakeFailingAds(std::string error);

}  // namespace spindle
