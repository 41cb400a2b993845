#pragma once
// What the command-line tools share: reading a whole number option within its bounds.
#include <cerrno>
#include <cstdlib>
#include <string>

namespace spindle {

/// `text` as a decimal integer in [low, high]; false (and `out` untouched) for anything else.
inline bool ParseIntOption(const std::string& text, long long low, long long high, long long& out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace spindle
