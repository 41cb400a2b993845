#pragma once
// A sphere drawing the eye: its inner object (the coloured shape) grows and shrinks, or, held
// still, is drawn with a ring round it. Only the inner objects' scale and outline change, never
// the sphere's own transform, tag or children, so the board's rules see nothing of it.
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace spindle {

class SpherePulse {
 public:
  /// Takes the inner objects `sphere` shows now, each with the scale it has.
  void Take(GameObject& sphere);
  /// Sets each taken inner object still there to its own scale times `factor`.
  void Apply(float factor) const;
  /// Draws a ring of this strength (0: none) round each taken inner object still there.
  void Outline(float strength) const;
  /// Gives every taken inner object still there its own scale back, takes its ring away and
  /// forgets them.
  void Release();
  bool empty() const { return inner_.empty(); }

  /// The size factor `seconds` into a pulse of `period` seconds: 1 at the start, 1 + `depth`
  /// halfway, smooth in between.
  static float Factor(float seconds, float period, float depth);

 private:
  std::vector<std::pair<Ref<GameObject>, glm::vec3>> inner_;
};

}  // namespace spindle
