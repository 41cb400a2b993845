#pragma once
// The game's sound output on an SDL audio device: an effects voice, where a new clip cuts the
// last, and the music loop under it.
#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "hosts/desktop/clip_voice.h"
#include "platform/services.h"

namespace spindle::desktop {

class SdlAudio : public IAudio {
 public:
  /// Opens the default output device; without one the game plays silently.
  SdlAudio();
  ~SdlAudio() override;
  void Play(const AudioClip& clip, float pitch) override;
  void Stop() override;
  void PlayLoop(std::shared_ptr<const AudioClip> clip) override;
  void StopLoop() override;
  /// Silences the device while the window is away (minimised, out of focus), and back.
  void SetSuspended(bool suspended);
  bool open() const { return device_ != 0; }
  const std::string& error() const { return error_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<ClipVoice> voice_;
  LoopVoice music_;
  std::string error_;
};

}  // namespace spindle::desktop
