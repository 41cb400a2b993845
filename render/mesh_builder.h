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

/// The mesh of a kind; empty for Mesh::None.
MeshData BuildMesh(Mesh kind);

/// Whether the shape is closed (every edge shared by two triangles), so back faces can be culled.
bool IsClosedShape(Mesh kind);

}  // namespace spindle::render
