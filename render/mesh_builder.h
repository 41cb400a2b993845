#pragma once
// The renderer's meshes, built in code. Every shape fits the unit cube around its origin
// (the sphere is unit-diameter and the scene scales it), faces outward with
// counter-clockwise front faces, and looks out along +z where it has a front.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/components.h"

namespace spindle::render {

struct MeshVertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 0.0f, 1.0f};
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  ///< triangles
};

/// Number of Mesh kinds (Mesh::None included), for tables indexed by kind.
inline constexpr int kMeshKindCount = static_cast<int>(Mesh::Quad) + 1;

/// How finely a curved shape is divided. Low goes where it cannot be seen: a silhouette small on
/// screen, or in the haze of the cylinder's far side (see the draw list's choice).
enum class Detail : int { Full = 0, Low = 1 };
inline constexpr int kDetailCount = 2;

/// The mesh of a kind at a detail; empty for Mesh::None. Full is the shape as it was designed;
/// Low has a tenth to a half of its triangles, its curves divided so that its outline strays
/// from the true curve by at most 1.25 % of the shape's half size (kLowDetailError).
MeshData BuildMesh(Mesh kind, Detail detail = Detail::Full);

/// Whether the kind has a Low mesh of its own: flat-faced shapes have no triangle to spare.
bool HasLowDetail(Mesh kind);
/// How far a Low outline strays at most, as a share of the shape's half size.
inline constexpr float kLowDetailError = 0.0125f;

/// Whether the shape is closed (every edge shared by two triangles), so back faces can be culled.
bool IsClosedShape(Mesh kind);

}  // namespace spindle::render
