#include "hosts/desktop/clip_voice.h"

#include <algorithm>
#include <cmath>

namespace spindle::desktop {

std::vector<int16_t> ClipVoice::Resample(const AudioClip& clip, int outputRate, float pitch) {
  const std::vector<int16_t>& in = clip.Samples();
  if (in.empty() || clip.sampleRate <= 0 || outputRate <= 0) return {};
  pitch = PlayablePitch(pitch);
  if (clip.sampleRate == outputRate && pitch == 1.0f) return in;
  // A higher pitch reads the clip faster: as if it had been recorded at a higher rate.
  const double step = static_cast<double>(clip.sampleRate) * pitch / outputRate;
  const auto n = static_cast<size_t>(std::floor((in.size() - 1) / step)) + 1;
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double src = static_cast<double>(i) * step;
    const auto j = static_cast<size_t>(src);
    const double f = src - static_cast<double>(j);
    const double a = in[j];
    const double b = j + 1 < in.size() ? in[j + 1] : a;
    out[i] = static_cast<int16_t>(std::lround(a + (b - a) * f));
  }
  return out;
}

void ClipVoice::Start(std::vector<int16_t> samples) {
  if (pos_ < current_.size()) {
    fading_ = std::move(current_);
    fadePos_ = pos_;
    fadeLeft_ = kFadeSamples;
  }
  current_ = std::move(samples);
  pos_ = 0;
}

void ClipVoice::Stop() {
  current_.clear();
  fading_.clear();
  pos_ = fadePos_ = 0;
  fadeLeft_ = 0;
}

void ClipVoice::Mix(int16_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    int v = 0;
    if (pos_ < current_.size()) v = current_[pos_++];
    if (fadeLeft_ > 0) {
      if (fadePos_ < fading_.size()) v += fading_[fadePos_++] * fadeLeft_ / kFadeSamples;
      --fadeLeft_;
    }
    out[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
  }
}

void LoopVoice::MixInto(int16_t* out, int count) {
  if (loop_.empty()) return;
  for (int i = 0; i < count; ++i) {
    out[i] = static_cast<int16_t>(std::clamp(out[i] + loop_[pos_], -32768, 32767));
    if (++pos_ == loop_.size()) pos_ = 0;
  }
}

}  // namespace spindle::desktop
