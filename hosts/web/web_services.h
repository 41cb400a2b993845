#pragma once
// The browser's services: localStorage for the settings store, Web Audio for the clips.
#include <optional>
#include <string>

#include "hosts/web/web_settings_store.h"
#include "platform/services.h"

namespace spindle::web {

/// window.localStorage.
class LocalStorage : public KeyValueStorage {
 public:
  bool Available() const override;
  std::optional<std::string> Read(const std::string& key) const override;
  bool Write(const std::string& key, const std::string& value) override;
};

/// One Web Audio voice for the effects and a loop for the music. Browsers keep audio locked
/// until the first touch or key press; the page unlocks it then, and clips played before that
/// are dropped rather than heard late, while the music waits and starts with the first frame
/// after the unlock.
class WebAudio : public IAudio {
 public:
  void Play(const AudioClip& clip, float pitch) override;
  void Stop() override;
  /// Stops the loop playing; `clip` reaches the page at the next Tick.
  void PlayLoop(std::shared_ptr<const AudioClip> clip) override;
  void StopLoop() override;
  /// Once a frame: hands a new loop to the page (its samples are made then, when they are made
  /// on demand) and starts the loop once audio is unlocked.
  void Tick();
  /// Silences the page's audio while it is hidden, and back.
  void SetSuspended(bool suspended);

 private:
  std::shared_ptr<const AudioClip> loop_;  ///< given to PlayLoop, not yet handed to the page
};

/// navigator.vibrate, where the browser and the device have it (most phones but iPhones).
class WebHaptics : public IHaptics {
 public:
  void Vibrate(int milliseconds) override;
};

}  // namespace spindle::web
