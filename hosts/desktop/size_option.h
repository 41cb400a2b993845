#pragma once
// The `--size WxH` option of the desktop programs.
#include <stdexcept>
#include <string>

#include "hosts/headless/tool_options.h"

namespace spindle::desktop {

/// Parses "WxH", each in digits alone; throws std::invalid_argument on anything else (sizes
/// from 1 to 8192 pixels).
inline void ParseSize(const std::string& v, int& width, int& height) {
  const size_t x = v.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ParseIntOption(v.substr(0, x), 1, 8192, w) ||
      !ParseIntOption(v.substr(x + 1), 1, 8192, h))
    throw std::invalid_argument(v);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
}

}  // namespace spindle::desktop
