#pragma once
// What the command-line programs share: reading a number option within its bounds. A whole
// number is written in decimal digits alone (a minus first where it may be negative): no
// space, no plus, no base prefix and nothing after it.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace spindle {

/// True when `text` is decimal digits, after one leading minus if `negative` allows it.
inline bool DecimalDigits(const std::string& text, bool negative) {
  const size_t first = negative && !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == first) return false;
  for (size_t i = first; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

/// `text` as a decimal integer in [low, high]; false (and `out` untouched) for anything else.
inline bool ParseIntOption(const std::string& text, long long low, long long high, long long& out) {
  if (!DecimalDigits(text, low < 0)) return false;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno != 0 || v < low || v > high) return false;
  out = v;
  return true;
}

/// `text` as a seed: any 64-bit value, in decimal digits; false (`out` untouched) for anything else.
inline bool ParseSeedOption(const std::string& text, uint64_t& out) {
  if (!DecimalDigits(text, false)) return false;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0) return false;
  out = v;
  return true;
}

/// `text` as a decimal number (a fraction and an exponent allowed) in [low, high]; false (and
/// `out` untouched) for anything else.
inline bool ParseNumberOption(const std::string& text, double low, double high, double& out) {
  if (text.empty() || !(text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) return false;
  if (text.find_first_of("xXpP") != std::string::npos) return false;  // no hexadecimal
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace spindle
