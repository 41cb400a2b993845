#pragma once
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

/// Two colours are the same when their squared channel distance is below 0.00001².
bool SameColor(const glm::vec4& a, const glm::vec4& b);

/// Gives every sphere a random colour with no three stacked of one colour in a tower.
class SphereColorAssigner : public Component {
 public:
  void AssignSphereColors();
  bool IsValidColorAssignment(const std::vector<glm::vec4>& assignedColors, int colorIndex,
                              int currentIndex) const;

 private:
  std::vector<MaterialRef> materials;
  std::vector<Ref<GameObject>> sphereParents;
  int totalRows = 0;
};

/// Checks a ring of spheres for three neighbours of one colour when first activated.
class SphereChecker : public Component {
 public:
  std::vector<Ref<GameObject>> spheres;
  void Start() override;
  void CheckConsecutiveColors();
};

}  // namespace spindle
