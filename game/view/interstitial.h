#pragma once
#include <string>

#include "platform/engine.h"

namespace spindle {

/// The error line of a showing asked for when no advertisement is ready (the game goes on).
inline constexpr const char* kAdNotReadyLine = "Interstitial ad is not ready yet.";

/// Keeps one full-screen advertisement loaded and shows it on request.
class Interstitial : public Component {
 public:
  explicit Interstitial(std::string adUnitId = "") : _adUnitId(std::move(adUnitId)) {}
  void Start() override;
  void LoadInterstitialAd();
  void ShowInterstitialAd();

 private:
  std::string _adUnitId;
  int _interstitialAd = 0;  ///< the SDK's handle of the loaded advertisement, 0 for none
};

}  // namespace spindle
