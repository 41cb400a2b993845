#pragma once
// Numbers as the log writes them.
#include <string>

namespace spindle::rules {

/// A float with two decimals, as "%.2f" writes it.
std::string TwoDecimals(float f);
/// A position as the log writes it: "(x, y, z)", each as TwoDecimals writes it.
std::string VectorText(float x, float y, float z);

}  // namespace spindle::rules
