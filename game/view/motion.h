#pragma once
// Whether the feedback moves or keeps still: the player's reduced-motion choice, read in one
// place by everything that flies, counts up, pops or spreads (score texts, the points counter,
// the cues' words and marks, the specials' sparks).
#include "platform/engine.h"
#include "platform/services.h"

namespace spindle {

inline constexpr const char* kReducedMotionKey = "ReducedMotion";

/// The feedback shows its still form: a score text fades where it appeared, the points counter
/// shows the score at once, words and marks appear without popping, sparks do not spread.
bool StillMotion(const World& world);

}  // namespace spindle
