#pragma once
// The `--size WxH` option of the desktop programs.
#include <stdexcept>
#include <string>

namespace spindle::desktop {

/// Parses "WxH"; throws std::invalid_argument or std::out_of_range on anything else
/// (sizes from 1 to 8192 pixels).
inline void ParseSize(const std::string& v, int& width, int& height) {
  const size_t x = v.find('x');
  if (x == std::string::npos) throw std::invalid_argument(v);
  const int w = std::stoi(v.substr(0, x));
  const int h = std::stoi(v.substr(x + 1));
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) throw std::out_of_range(v);
  width = w;
  height = h;
}

}  // namespace spindle::desktop
