#include "game/rules/text.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace spindle::rules {

// A float with two decimals as "%.2f" writes it, without the C library's floating-point
// formatting. Below 2^24 a float times 100 is exact in a double and fits a 64-bit integer, so
// rounding that product to the nearest whole number (ties to even) rounds the float itself as
// the library does; from 2^24 on a float is a whole number, m times 2^e, whose digits come from
// doubling m e times in base 10^9.
std::string TwoDecimals(float f) {
  if (std::isnan(f)) return std::signbit(f) ? "-nan" : "nan";
  const std::string sign = std::signbit(f) ? "-" : "";
  if (std::isinf(f)) return sign + "inf";
  const float magnitude = std::fabs(f);
  if (magnitude < 16777216.0f) {
    const auto hundredths = static_cast<uint64_t>(std::nearbyint(static_cast<double>(magnitude) * 100.0));
    const auto cents = static_cast<int>(hundredths % 100);
    return sign + std::to_string(hundredths / 100) + "." + static_cast<char>('0' + cents / 10) +
           static_cast<char>('0' + cents % 10);
  }
  int exponent = 0;
  const float fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent
  std::vector<uint32_t> limbs{static_cast<uint32_t>(std::ldexp(fraction, 24))};  // lowest first
  for (exponent -= 24; exponent > 0; --exponent) {
    uint32_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint32_t doubled = limb * 2 + carry;
      carry = doubled >= 1000000000u ? 1 : 0;
      limb = doubled - carry * 1000000000u;
    }
    if (carry) limbs.push_back(carry);
  }
  std::string text = std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    text += std::string(9 - part.size(), '0') + part;
  }
  return sign + text + ".00";
}

std::string VectorText(float x, float y, float z) {
  std::string text = "(";
  for (float c : {x, y, z}) {
    if (text.size() > 1) text += ", ";
    text += TwoDecimals(c);
  }
  return text + ")";
}

}  // namespace spindle::rules
