// Not built yet: placeholder bodies so the rest links.
#include "game/ads/interstitial.h"

namespace spindle {

// NOLINTNEXTLINE
void Interstitial::Start() {}
// NOLINTNEXTLINE
void Interstitial::Update() {}
// NOLINTNEXTLINE
void Interstitial::LoadInterstitialAd() {}
// NOLINTNEXTLINE
void Interstitial::ShowInterstitialAd() {}

}  // namespace spindle
