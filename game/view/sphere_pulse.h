#pragma once
// A sphere drawing the eye: its inner object (the coloured shape) grows and shrinks, or, held
// still, glows with a bright rim. Only the inner objects' scale and glow change, never the
// sphere's own transform, tag or children, so the board's rules see nothing of it.
#include <vector>

#include "platform/engine.h"

namespace spindle {

class SpherePulse {
 public:
  /// Takes the inner objects `sphere` shows now, each with the scale and glow it has.
  void Take(GameObject& sphere);
  /// Sets each taken inner object still there to its own scale times `factor`.
  void Apply(float factor) const;
  /// Outlines each taken inner object still there with a steady glow (its own glow at 0).
  void Outline(float glow) const;
  /// Gives every taken inner object still there its own scale and glow back and forgets them.
  void Release();
  bool empty() const { return inner_.empty(); }

  /// The size factor `seconds` into a pulse of `period` seconds: 1 at the start, 1 + `depth`
  /// halfway, smooth in between.
  static float Factor(float seconds, float period, float depth);

 private:
  struct Taken {
    Ref<GameObject> inner;
    glm::vec3 scale;
    float glow;
  };
  std::vector<Taken> inner_;
};

}  // namespace spindle
