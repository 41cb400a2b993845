#include "platform/services.h"

namespace spindle {

int MemorySettingsStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}
void MemorySettingsStore::SetInt(const std::string& key, int value) { values_[key] = value; }
bool MemorySettingsStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

std::optional<std::string> MemoryResources::LoadText(const std::string& name) const {
  auto it = texts.find(name);
  if (it == texts.end()) return std::nullopt;
  return it->second;
}

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

// xoshiro256**
uint64_t Random::Next() {
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int Random::Range(int n) {
  if (n <= 0) return 0;
  // Rejection sampling keeps the draw exactly uniform.
  const uint64_t bound = static_cast<uint64_t>(n);
  const uint64_t limit = UINT64_MAX - (UINT64_MAX % bound);
  uint64_t v;
  do v = Next();
  while (v >= limit);
  return static_cast<int>(v % bound);
}

}  // namespace spindle
