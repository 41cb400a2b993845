#pragma once
// The player's sound choices, kept in the settings store: sound effects and music, each on
// unless its key holds 0.
#include <string_view>

#include "platform/services.h"

namespace spindle {

inline constexpr const char* kSoundOnKey = "SoundOn";
inline constexpr const char* kMusicOnKey = "MusicOn";

/// On when the key is absent or holds anything but 0.
inline bool SettingOn(const ISettingsStore* store, const char* key) {
  return !store || store->GetInt(key, 1) != 0;
}

/// Writes one choice; the store is written whole with both keys at once.
inline void SetSoundSetting(ISettingsStore& store, const char* key, bool on) {
  const bool sound = SettingOn(&store, kSoundOnKey), music = SettingOn(&store, kMusicOnKey);
  store.SetInt(kSoundOnKey, std::string_view(key) == kSoundOnKey ? on : sound);
  store.SetInt(kMusicOnKey, std::string_view(key) == kMusicOnKey ? on : music);
  store.Save();
}

}  // namespace spindle
