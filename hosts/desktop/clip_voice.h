#pragma once
// One sound voice: a new clip cuts the one playing (with a few milliseconds of fade so the
// cut does not click). Free of SDL; the audio callback calls Mix.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace spindle::desktop {

class ClipVoice {
 public:
  explicit ClipVoice(int outputRate) : rate_(outputRate) {}
  /// The clip's samples at the output rate, played `pitch` times faster (linear resampling
  /// when the rates differ; a pitch that is not a positive number plays the clip as it is).
  static std::vector<int16_t> Resample(const AudioClip& clip, int outputRate, float pitch = 1.0f);
  /// Starts `samples` (already at the output rate) from the beginning, cutting the current clip.
  void Start(std::vector<int16_t> samples);
  void Stop();
  /// Writes `count` mono samples: the clip (and the tail of a cut one), then silence.
  void Mix(int16_t* out, int count);
  bool playing() const { return pos_ < current_.size() || fadeLeft_ > 0; }
  int rate() const { return rate_; }

  static constexpr int kFadeSamples = 256;

 private:
  int rate_;
  std::vector<int16_t> current_, fading_;
  size_t pos_ = 0, fadePos_ = 0;
  int fadeLeft_ = 0;
};

/// The music voice: loops its samples from the start until stopped; Mix adds it to what the
/// effects voice wrote.
class LoopVoice {
 public:
  void Start(std::vector<int16_t> samples) {
    loop_ = std::move(samples);
    pos_ = 0;
  }
  void Stop() { loop_.clear(); }
  void MixInto(int16_t* out, int count);
  bool playing() const { return !loop_.empty(); }

 private:
  std::vector<int16_t> loop_;
  size_t pos_ = 0;
};

}  // namespace spindle::desktop
