#include "platform/fake_ads.h"

#include <utility>

#include "platform/house_ads.h"

namespace spindle {

void FakeAds::Initialize(std::function<void()> onComplete) {
  ++initializeCalls;
  if (onComplete) pending_.push_back(std::move(onComplete));
}

void FakeAds::LoadInterstitial(const std::string& adUnitId, const AdRequest&,
                               std::function<void(int ad, const std::string& error)> callback) {
  loadRequests.push_back(adUnitId);
  if (!callback) return;
  if (failLoads) {
    pending_.push_back([callback = std::move(callback), error = loadError] { callback(0, error); });
    return;
  }
  const int ad = next_++;
  live_[ad] = true;
  pending_.push_back([callback = std::move(callback), ad] { callback(ad, ""); });
}

bool FakeAds::CanShowAd(int ad) const {
  canShowQueries.push_back(ad);
  auto it = live_.find(ad);
  return canShow && it != live_.end() && it->second;
}

void FakeAds::Show(int ad) { shown.push_back(ad); }

void FakeAds::Destroy(int ad) {
  destroyed.push_back(ad);
  if (auto it = live_.find(ad); it != live_.end()) it->second = false;
}

std::string FakeAds::ResponseInfo(int ad) const {
  return live_.count(ad) ? "fake ad " + std::to_string(ad) : "";
}

void FakeAds::Poll() {
  if (autoDeliver) DeliverPending();
}

void FakeAds::DeliverPending() {
  std::vector<std::function<void()>> due;
  due.swap(pending_);
  for (auto& f : due) f();
}

int FakeAds::liveAds() const {
  int n = 0;
  for (const auto& [ad, alive] : live_) n += alive ? 1 : 0;
  return n;
}

std::unique_ptr<IAdsSdk> MakeFailingAds(std::string error) {
  auto ads = std::make_unique<FakeAds>();
  ads->failLoads = true;
  ads->loadError = std::move(error);
  return ads;
}

}  // namespace spindle
