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

/// Seconds of play between two house ads shown, as ad networks cap how often one shows.
/// Play is the world's game time, which stands still while the game is paused or hidden.
inline constexpr double kHouseAdGapSeconds = 180.0;

/// House ads: every load succeeds on the next poll with one of a few local creatives;
/// showing one puts a full-screen panel over the game (an image, a headline and a close
/// button named "HouseAdClose") in `world`'s scene until it is closed or
/// kHouseAdSeconds have passed. An ad can be shown once, as with network SDKs, and none
/// until kHouseAdGapSeconds of play have passed since the last one shown: until then the SDK
/// answers "no ad ready" (a log line) and cannot show it.
std::unique_ptr<IAdsSdk> MakeHouseAds(World& world);

/// An SDK whose loads all fail with `error` on the next poll.
std::unique_ptr<IAdsSdk> MakeFailingAds(std::string error);

}  // namespace spindle
