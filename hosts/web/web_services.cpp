#include "hosts/web/web_services.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

// localStorage throws where it is blocked (some private modes, storage disabled), so each
// use is guarded; a failure answers "absent" or "not written" instead of an exception.
// clang-format off
EM_JS(int, spindle_storage_available, (), {
  try {
    return window.localStorage && typeof window.localStorage.length === "number" ? 1 : 0;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// Answers a malloc'ed UTF-8 copy of the value (the caller frees it), or 0 when absent.
// clang-format off
EM_JS(char*, spindle_storage_read, (const char* key), {
  var v = null;
  try {
    v = window.localStorage.getItem(UTF8ToString(key));
  } catch (e) {
    v = null;
  }
  if (v === null) return 0;
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});
// clang-format on

// clang-format off
EM_JS(int, spindle_storage_write, (const char* key, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// The page creates `Module.spindleAudio.context` inside the first touch or key handler,
// as browsers require; until it runs, clips are dropped. Buffers are made once per clip.
// The page's own names are quoted: the optimiser would rename them inside the code alone.
// clang-format off
EM_JS(void, spindle_audio_play, (int id, const short* samples, int count, int rate, float pitch), {
  var a = Module["spindleAudio"];
  if (!a || !a["context"] || a["context"].state !== "running" || count <= 0) return;
  a["buffers"] = a["buffers"] || {};
  var cacheKey = id + ":" + count + ":" + rate;
  var buffer = a["buffers"][cacheKey];
  if (!buffer) {
    buffer = a["context"].createBuffer(1, count, rate);
    var out = buffer.getChannelData(0);
    var start = samples >> 1;
    for (var i = 0; i < count; ++i) out[i] = HEAP16[start + i] / 32768;
    a["buffers"][cacheKey] = buffer;
  }
  if (a["voice"]) {
    try {
      a["voice"].stop();
    } catch (e) {
    }
  }
  var src = a["context"].createBufferSource();
  src.buffer = buffer;
  src.playbackRate.value = pitch;
  src.connect(a["context"].destination);
  src.start();
  a["voice"] = src;
});
// clang-format on

// clang-format off
EM_JS(void, spindle_audio_stop, (), {
  var a = Module["spindleAudio"];
  if (a && a["voice"]) {
    try {
      a["voice"].stop();
    } catch (e) {
    }
    a["voice"] = null;
  }
});

// Browsers without it (iPhones, desktops) have no navigator.vibrate, and a page not yet
// touched may be refused: either way nothing happens.
EM_JS(void, spindle_vibrate, (int ms), {
  try {
    if (navigator["vibrate"]) navigator["vibrate"](ms);
  } catch (e) {
  }
});
// clang-format on

// The music loop is kept as samples until the page has unlocked audio, then looped through
// its own source; Tick starts it in the first frame the context runs.
// clang-format off
EM_JS(void, spindle_audio_loop, (const short* samples, int count, int rate), {
  var a = Module["spindleAudio"];
  if (!a) return;
  if (a["music"]) {
    try {
      a["music"].stop();
    } catch (e) {
    }
  }
  a["music"] = null;
  a["loopClip"] = null;
  if (count <= 0) return;
  var data = new Float32Array(count);
  var start = samples >> 1;
  for (var i = 0; i < count; ++i) data[i] = HEAP16[start + i] / 32768;
  a["loopClip"] = {"data": data, "rate": rate};
});
// clang-format on

// clang-format off
EM_JS(void, spindle_audio_tick, (), {
  var a = Module["spindleAudio"];
  if (!a || !a["loopClip"] || a["music"] || !a["context"] || a["context"].state !== "running") return;
  var clip = a["loopClip"];
  var buffer = a["context"].createBuffer(1, clip["data"].length, clip["rate"]);
  buffer.getChannelData(0).set(clip["data"]);
  var src = a["context"].createBufferSource();
  src.buffer = buffer;
  src.loop = true;
  src.connect(a["context"].destination);
  src.start();
  a["music"] = src;
});
// clang-format on

// clang-format off
EM_JS(void, spindle_audio_suspend, (int suspended), {
  var a = Module["spindleAudio"];
  if (!a || !a["context"]) return;
  try {
    if (suspended)
      a["context"].suspend();
    else
      a["context"].resume();
  } catch (e) {
  }
});
// clang-format on

namespace spindle::web {

bool LocalStorage::Available() const { return spindle_storage_available() != 0; }

std::optional<std::string> LocalStorage::Read(const std::string& key) const {
  char* p = spindle_storage_read(key.c_str());
  if (!p) return std::nullopt;
  std::string value(p);
  std::free(p);
  return value;
}

bool LocalStorage::Write(const std::string& key, const std::string& value) {
  return spindle_storage_write(key.c_str(), value.c_str()) != 0;
}

void WebAudio::Play(const AudioClip& clip, float pitch) {
  const std::vector<int16_t>& samples = clip.Samples();
  spindle_audio_play(clip.id, samples.data(), static_cast<int>(samples.size()), clip.sampleRate,
                     PlayablePitch(pitch));
}

void WebAudio::Stop() { spindle_audio_stop(); }

void WebAudio::PlayLoop(std::shared_ptr<const AudioClip> clip) {
  spindle_audio_loop(nullptr, 0, 0);
  loop_ = std::move(clip);
}

void WebAudio::StopLoop() {
  loop_.reset();
  spindle_audio_loop(nullptr, 0, 0);
}

void WebAudio::Tick() {
  if (loop_) {
    const std::vector<int16_t>& samples = loop_->Samples();
    spindle_audio_loop(samples.data(), static_cast<int>(samples.size()), loop_->sampleRate);
    loop_.reset();
  }
  spindle_audio_tick();
}

void WebAudio::SetSuspended(bool suspended) { spindle_audio_suspend(suspended ? 1 : 0); }

void WebHaptics::Vibrate(int milliseconds) { spindle_vibrate(milliseconds); }

}  // namespace spindle::web
