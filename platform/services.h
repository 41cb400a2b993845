#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace spindle {

/// Persistent integer settings by string key.
class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  /// The stored value, or defaultValue when the key is absent.
  virtual int GetInt(const std::string& key, int defaultValue) const = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  /// Writes the whole store to its backing medium.
  virtual void Save() = 0;
  /// Every key and value, for inspection.
  virtual std::map<std::string, int> All() const = 0;
};

/// A store held in memory only; Save() counts calls. The test double, and the base of the real ones.
class MemorySettingsStore : public ISettingsStore {
 public:
  /// A store that holds `values` to begin with.
  explicit MemorySettingsStore(std::map<std::string, int> values = {}) : values_(std::move(values)) {}
  int GetInt(const std::string& key, int defaultValue) const override;
  void SetInt(const std::string& key, int value) override;
  bool HasKey(const std::string& key) const override;
  void Save() override { ++saves; }
  std::map<std::string, int> All() const override { return values_; }
  int saves = 0;

 protected:
  std::map<std::string, int> values_;
};

/// Packaged text resources by name ("LevelsData").
class IResources {
 public:
  virtual ~IResources() = default;
  virtual std::optional<std::string> LoadText(const std::string& name) const = 0;
  /// Whether the text `name` passed the game's own check when the host was built (the page's
  /// level file, inside its code), so that reading it need not repeat the slow part of that
  /// check. None by default: a text read from a file or handed in may have changed since.
  virtual bool CheckedAtBuild(const std::string& name) const {
    (void)name;
    return false;
  }
};

/// Resources held in memory: the test double.
class MemoryResources : public IResources {
 public:
  std::optional<std::string> LoadText(const std::string& name) const override;
  bool CheckedAtBuild(const std::string& name) const override { return checkedAtBuild.count(name) != 0; }
  std::map<std::string, std::string> texts;
  std::set<std::string> checkedAtBuild;  ///< the names of texts to report as checked
};

/// A sound clip: mono 16-bit samples at `sampleRate`.
struct AudioClip {
  std::string name;
  int id = 0;
  int sampleRate = 22050;
  /// The samples, given whole; or made by `make` the first time a sound output reads them
  /// (Samples()), so that a synthesised clip costs nothing before it is first heard.
  mutable std::vector<int16_t> samples;
  mutable std::function<std::vector<int16_t>()> make;
  /// The samples, made first when the clip has a maker that has not run yet.
  const std::vector<int16_t>& Samples() const {
    if (make) {
      samples = make();
      make = nullptr;
    }
    return samples;
  }
};

/// The rate a sound output plays a clip at: `pitch`, or the clip's own (1) when `pitch` is not a
/// positive finite number.
inline float PlayablePitch(float pitch) { return pitch > 0.0f && pitch <= 1e6f ? pitch : 1.0f; }

/// The host's sound output: one voice for the effects, where Play cuts whatever it was playing,
/// and one for the music, which loops its clip quietly under the effects until stopped.
class IAudio {
 public:
  virtual ~IAudio() = default;
  /// Plays `clip` on the effects voice at `pitch` times its own rate (2: an octave up, and
  /// half as long).
  virtual void Play(const AudioClip& clip, float pitch) = 0;
  virtual void Stop() = 0;
  /// Loops `clip` on the music voice from its start, in place of any loop playing. The output
  /// may keep the clip and read its samples later, before it is heard.
  virtual void PlayLoop(std::shared_ptr<const AudioClip> clip) = 0;
  virtual void StopLoop() = 0;
};

/// Headless audio: records the clip ids played, in order, with their pitches, and the loop playing.
class RecordingAudio : public IAudio {
 public:
  void Play(const AudioClip& clip, float pitch) override {
    played.push_back(clip.id);
    pitches.push_back(pitch);
  }
  void Stop() override { ++stops; }
  void PlayLoop(std::shared_ptr<const AudioClip> clip) override { loop = clip ? clip->id : -1; }
  void StopLoop() override { loop = -1; }
  std::vector<int> played;
  std::vector<float> pitches;  ///< of each clip played, in the same order
  int stops = 0;
  int loop = -1;  ///< id of the clip looping on the music voice; -1 when none
};

/// The device's vibration motor, where it has one.
class IHaptics {
 public:
  virtual ~IHaptics() = default;
  /// A short buzz of about this many milliseconds; nothing where the device cannot.
  virtual void Vibrate(int milliseconds) = 0;
};

/// Headless haptics: records the buzzes asked for, in order.
class RecordingHaptics : public IHaptics {
 public:
  void Vibrate(int milliseconds) override { buzzes.push_back(milliseconds); }
  std::vector<int> buzzes;
};

/// Uniform random integers from a seeded generator; the same seed gives the same
/// draws on every platform (no std distribution, whose algorithm varies by library).
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  /// Uniform in [0, n); 0 when n <= 0.
  int Range(int n);
  uint64_t Next();
  /// Puts `items` in a uniformly random order (Fisher-Yates, from the back).
  template <class T>
  void Shuffle(std::vector<T>& items) {
    for (size_t i = items.size(); i > 1; --i)
      std::swap(items[i - 1], items[static_cast<size_t>(Range(static_cast<int>(i)))]);
  }

 private:
  uint64_t s_[4];
};

}  // namespace spindle
