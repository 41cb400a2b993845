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

/// How finely a curved shape is divided, finest first. The lighter details go where they cannot
/// be seen: a silhouette too small on screen for their polygon to show, or in the haze of the
/// cylinder's far side (see the draw list's choice).
enum class Detail : int { Full = 0, Middle = 1, Low = 2 };
inline constexpr int kDetailCount = 3;

/// The mesh of a kind at a detail; empty for Mesh::None. Full is the shape as it was designed;
/// Middle has about half of its triangles and Low a tenth to a half, their curves divided so that
/// their outline strays from the true curve by at most kMiddleDetailError and kLowDetailError of
/// the shape's half size.
MeshData BuildMesh(Mesh kind, Detail detail = Detail::Full);

/// Whether the kind has lighter meshes of its own (Middle and Low): flat-faced shapes have no
/// triangle to spare, and are the same at every detail.
bool HasLowDetail(Mesh kind);
/// How far a lighter outline strays at most, as a share of the shape's half size.
inline constexpr float kMiddleDetailError = 0.006f;
inline constexpr float kLowDetailError = 0.0125f;

/// The triangles of a kind's mesh at a detail (as BuildMesh builds it; counted once).
int MeshTriangles(Mesh kind, Detail detail);

/// A sphere for drawing turned so that its +z axis points at the eye, from at least
/// kTurnedEyeDistance of its radii away (a sphere looks the same turned any way). Its triangles
/// come in three runs: those that can only face away from such an eye, those that can face either
/// way (a band round the outline), those that can only face it. A pass of back faces draws
/// [0, awayEnd), a pass of front faces [towardBegin, end): each about half of the mesh.
struct TurnedMesh {
  MeshData mesh;
  size_t awayEnd = 0, towardBegin = 0;  ///< indices
};
inline constexpr float kTurnedEyeDistance = 8.0f;
TurnedMesh BuildTurnedSphere(Detail detail);
/// The triangles of a turned sphere's runs: x those a pass of back faces draws, y front faces.
glm::ivec2 TurnedSphereTriangles(Detail detail);

/// Whether the shape is closed (every edge shared by two triangles), so back faces can be culled.
bool IsClosedShape(Mesh kind);

}  // namespace spindle::render
