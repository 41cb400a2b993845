#pragma once
// The advertising SDK as the game sees it.
#include <functional>
#include <string>

namespace spindle {

/// Options of one ad request (none are used yet).
struct AdRequest {};

/// A full-screen advertising SDK. Ads are numbered handles; 0 is none.
class IAdsSdk {
 public:
  virtual ~IAdsSdk() = default;
  virtual void Initialize(std::function<void()> onComplete) = 0;
  /// Requests an interstitial; `callback(ad, error)` is delivered on a later frame with an
  /// ad (0 on failure) and the error's text ("" on success).
  virtual void LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                std::function<void(int ad, const std::string& error)> callback) = 0;
  virtual bool CanShowAd(int ad) const = 0;
  virtual void Show(int ad) = 0;
  virtual void Destroy(int ad) = 0;
  virtual std::string ResponseInfo(int ad) const = 0;
  /// Delivers due callbacks; the host calls it once per frame.
  virtual void Poll() = 0;
};

}  // namespace spindle
