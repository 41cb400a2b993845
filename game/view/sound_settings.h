#pragma once
// The player's choices, kept in the settings store: sound effects, music and vibration, each on
// unless its key holds 0, and reduced motion, off unless its key holds something else.
#include <string_view>

#include "platform/services.h"

namespace spindle {

inline constexpr const char* kSoundOnKey = "SoundOn";
inline constexpr const char* kMusicOnKey = "MusicOn";
inline constexpr const char* kVibrateOnKey = "VibrateOn";
inline constexpr const char* kReducedMotionKey = "ReducedMotion";

/// `byDefault` when the key is absent (or there is no store); otherwise whether it holds anything
/// but 0.
inline bool SettingOn(const ISettingsStore* store, const char* key, bool byDefault = true) {
  return store ? store->GetInt(key, byDefault ? 1 : 0) != 0 : byDefault;
}

/// The buzz of a clearing. A save from before it had its own key buzzed only with sound on, and
/// keeps that until the player chooses.
inline bool VibrationOn(const ISettingsStore* store) {
  return store && !store->HasKey(kVibrateOnKey) ? SettingOn(store, kSoundOnKey)
                                                : SettingOn(store, kVibrateOnKey);
}

/// The camera cuts, the hint holds still, effects neither flash nor shake, the background rests.
inline bool MotionReduced(const ISettingsStore* store) { return SettingOn(store, kReducedMotionKey, false); }

/// Writes one choice and saves. The sound choices are written whole with both keys at once, and
/// the vibration as it stands with them: from then on it no longer follows the sound.
inline void SetPlayerSetting(ISettingsStore& store, const char* key, bool on) {
  const std::string_view k = key;
  if (k == kSoundOnKey || k == kMusicOnKey) {
    const bool sound = SettingOn(&store, kSoundOnKey), music = SettingOn(&store, kMusicOnKey);
    if (!store.HasKey(kVibrateOnKey)) store.SetInt(kVibrateOnKey, VibrationOn(&store));
    store.SetInt(kSoundOnKey, k == kSoundOnKey ? on : sound);
    store.SetInt(kMusicOnKey, k == kMusicOnKey ? on : music);
  } else {
    store.SetInt(key, on);
  }
  store.Save();
}

}  // namespace spindle
