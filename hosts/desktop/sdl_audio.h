#pragma once
// The game's sound output on an SDL audio device: one voice, a new clip cuts the last.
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
  void Play(const AudioClip& clip) override;
  void Stop() override;
  bool open() const { return device_ != 0; }
  const std::string& error() const { return error_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<ClipVoice> voice_;
  std::string error_;
};

}  // namespace spindle::desktop
