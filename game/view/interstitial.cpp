// One full-screen advertisement kept loaded and shown on request.
#include "game/view/interstitial.h"

#include "platform/ads.h"

namespace spindle {

void Interstitial::Start() {
  IAdsSdk* sdk = world().services.ads;
  if (!sdk) {
    log().Error("No advertising SDK: interstitial ads are off.");
    return;
  }
  sdk->Initialize([] {});
  // Loading does not wait for the initialisation to finish.
  LoadInterstitialAd();
}

void Interstitial::LoadInterstitialAd() {
  IAdsSdk* sdk = world().services.ads;
  if (_interstitialAd != 0) {
    if (sdk) sdk->Destroy(_interstitialAd);
    _interstitialAd = 0;
  }
  log().Info("Loading the interstitial ad.");
  if (!sdk) return;
  // The answer comes on a later frame, by which time this component may be gone.
  const Ref<Interstitial> self(this);
  sdk->LoadInterstitial(_adUnitId, AdRequest{}, [self, sdk](int loaded, const std::string& error) {
    Interstitial* me = self.Get();
    if (loaded == 0 || !error.empty()) {
      if (loaded != 0) sdk->Destroy(loaded);
      if (me) me->log().Error("interstitial ad failed to load an ad with error : " + error);
      return;
    }
    if (!me) {
      sdk->Destroy(loaded);  // nobody is left to show it
      return;
    }
    // Two requests in flight: the newer answer replaces the older ad.
    if (me->_interstitialAd != 0 && me->_interstitialAd != loaded) sdk->Destroy(me->_interstitialAd);
    me->log().Info("Interstitial ad loaded with response : " + sdk->ResponseInfo(loaded));
    me->_interstitialAd = loaded;
  });
}

void Interstitial::ShowInterstitialAd() {
  IAdsSdk* sdk = world().services.ads;
  if (_interstitialAd == 0 || !sdk || !sdk->CanShowAd(_interstitialAd)) {
    log().Error(kAdNotReadyLine);
    return;
  }
  log().Info("Showing interstitial ad.");
  sdk->Show(_interstitialAd);
  SPINDLE_INVOKE(LoadInterstitialAd, 3.0f);
}

}  // namespace spindle
