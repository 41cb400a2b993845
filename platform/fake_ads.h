#pragma once
// A scripted advertising SDK for tests: records every call, delivers load answers when
// told to (or on every poll), and can fail loads or refuse showing.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ads.h"

namespace spindle {

class FakeAds : public IAdsSdk {
 public:
  // Script.
  bool failLoads = false;
  std::string loadError = "No fill.";
  bool canShow = true;      ///< what CanShowAd answers for a live ad
  bool autoDeliver = true;  ///< Poll delivers pending answers; otherwise DeliverPending does

  // Record.
  int initializeCalls = 0;
  std::vector<std::string> loadRequests;  ///< ad unit ids, in order
  std::vector<int> shown;
  std::vector<int> destroyed;
  mutable std::vector<int> canShowQueries;  ///< the ads CanShowAd was asked about

  void Initialize(std::function<void()> onComplete) override;
  void LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                        std::function<void(int ad, const std::string& error)> callback) override;
  bool CanShowAd(int ad) const override;
  void Show(int ad) override;
  void Destroy(int ad) override;
  std::string ResponseInfo(int ad) const override;
  void Poll() override;

  /// Runs every answer queued so far (answers queued by them wait for the next call).
  void DeliverPending();
  size_t pendingCount() const { return pending_.size(); }
  /// Ads made and not destroyed.
  int liveAds() const;

 private:
  std::vector<std::function<void()>> pending_;
  std::map<int, bool> live_;  // ad → not destroyed
  int next_ = 1;
};

}  // namespace spindle
