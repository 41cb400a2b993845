#include "hosts/desktop/sdl_audio.h"

namespace spindle::desktop {

SdlAudio::SdlAudio() {
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  voice_ = std::make_unique<ClipVoice>(want.freq);
  // SDL converts to whatever the hardware wants, so the format asked for is the one we get.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    error_ = SDL_GetError();
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_) SDL_CloseAudioDevice(device_);
}

void SdlAudio::Play(const AudioClip& clip, float pitch) {
  if (!device_) return;
  auto samples =
      ClipVoice::Resample(clip, voice_->rate(), pitch);  // outside the lock: the callback keeps running
  SDL_LockAudioDevice(device_);
  voice_->Start(std::move(samples));
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Stop() {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  voice_->Stop();
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::PlayLoop(std::shared_ptr<const AudioClip> clip) {
  if (!device_ || !clip) return;
  auto samples = ClipVoice::Resample(*clip, voice_->rate());
  SDL_LockAudioDevice(device_);
  music_.Start(std::move(samples));
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::StopLoop() {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  music_.Stop();
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::SetSuspended(bool suspended) {
  if (device_) SDL_PauseAudioDevice(device_, suspended ? 1 : 0);
}

void SdlAudio::Callback(void* self, Uint8* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const int count = bytes / static_cast<int>(sizeof(int16_t));
  audio->voice_->Mix(out, count);
  audio->music_.MixInto(out, count);
}

}  // namespace spindle::desktop
