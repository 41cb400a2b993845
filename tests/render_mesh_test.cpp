// The renderer's meshes at both details: well-formed, inside the unit cube, closed and facing
// outward; the low detail a lighter copy of the full shape.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "render/mesh_builder.h"

namespace spindle::render {
namespace {

// Builds meshes with BuildMesh and checks them from their vertices and indices alone, without
// drawing. The parameterized tests run for each row of kMeshes, so a new closed shape is covered
// by adding a row there. The open quad, the empty mesh and the orientation of flat shapes have
// tests of their own.
struct MeshCase {
  Mesh kind;
  const char* name;
  float volume;  // expected enclosed volume, or 0 when only its sign is checked
  friend void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.name; }
};

// Volumes come from the shapes' formulas: the sphere has radius 0.5, about 0.524; the torus has
// radii 0.33 and 0.15, about 0.147; the capsule is a cylinder of radius 0.25 and height 0.5 plus
// one sphere of that radius, about 0.164.
const MeshCase kMeshes[] = {
    {Mesh::Sphere, "Sphere", 4.0f / 3.0f * 3.14159265f * 0.125f},
    {Mesh::Cube, "Cube", 0},
    {Mesh::Cylinder, "Cylinder", 3.14159265f * 0.25f},
    {Mesh::Torus, "Torus", 2.0f * 3.14159265f * 3.14159265f * 0.33f * 0.15f * 0.15f},
    {Mesh::Cone, "Cone", 0},
    {Mesh::Octahedron, "Octahedron", 4.0f / 3.0f * 0.4f * 0.4f * 0.5f},
    {Mesh::Star, "Star", 0},
    {Mesh::Capsule, "Capsule", 3.14159265f * 0.0625f * 0.5f + 4.0f / 3.0f * 3.14159265f * 0.015625f},
    {Mesh::Diamond, "Diamond", 0},
    {Mesh::Ring, "Ring", 0},
    {Mesh::Cage, "Cage", 0},
};

class MeshShape : public ::testing::TestWithParam<std::tuple<MeshCase, Detail>> {
 protected:
  const MeshCase& Case() const { return std::get<0>(GetParam()); }
  MeshData Build() const { return BuildMesh(Case().kind, std::get<1>(GetParam())); }
};

double Volume(const MeshData& m) {
  double volume = 0;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const glm::vec3 &a = m.vertices[m.indices[t]].position, &b = m.vertices[m.indices[t + 1]].position,
                    &c = m.vertices[m.indices[t + 2]].position;
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return volume;
}

TEST_P(MeshShape, IsWellFormedAndFitsTheUnitCube) {
  const MeshData m = Build();
  ASSERT_FALSE(m.vertices.empty());
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  float extent = 0;
  for (const MeshVertex& v : m.vertices) {
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
    for (int a = 0; a < 3; ++a) {
      EXPECT_LE(std::abs(v.position[a]), 0.5f + 1e-4f) << "axis " << a;
      extent = std::max(extent, std::abs(v.position[a]));
    }
  }
  EXPECT_GT(extent, 0.4f) << "the shape should fill its unit cube";
  for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
}

// Welded by position (seams repeat vertices): every edge of a closed surface borders two triangles.
TEST_P(MeshShape, IsClosed) {
  ASSERT_TRUE(IsClosedShape(Case().kind));
  const MeshData m = Build();
  auto key = [&](uint16_t i) {
    const glm::vec3 p = m.vertices[i].position * 1e4f;
    return std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
  };
  std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> edges;
  for (size_t t = 0; t < m.indices.size(); t += 3)
    for (int e = 0; e < 3; ++e) {
      auto a = key(m.indices[t + e]), b = key(m.indices[t + (e + 1) % 3]);
      if (b < a) std::swap(a, b);
      ++edges[{a, b}];
    }
  int open = 0;
  for (const auto& [edge, count] : edges) open += count % 2;
  EXPECT_EQ(open, 0) << "edges bordering an odd number of triangles";
}

// The divergence theorem: outward-wound triangles enclose a positive volume, and the
// windings agree with the vertex normals that light them.
TEST_P(MeshShape, FacesOutward) {
  const MeshData m = Build();
  const double volume = Volume(m);
  int disagreeing = 0;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const MeshVertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                     &c = m.vertices[m.indices[t + 2]];
    const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f) ++disagreeing;
  }
  EXPECT_GT(volume, 0.0);
  EXPECT_EQ(disagreeing, 0);
  // The full shape as designed (the low one is held to the full one below).
  if (Case().volume > 0 && std::get<1>(GetParam()) == Detail::Full) {
    EXPECT_NEAR(volume, Case().volume, Case().volume * 0.03);
  }
}

INSTANTIATE_TEST_SUITE_P(Renderer, MeshShape,
                         ::testing::Combine(::testing::ValuesIn(kMeshes),
                                            ::testing::Values(Detail::Full, Detail::Middle, Detail::Low)),
                         [](const auto& info) {
                           const Detail d = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + (d == Detail::Low ? "_Low"
                                                                               : d == Detail::Middle
                                                                                   ? "_Middle"
                                                                                   : "_Full");
                         });

// What the lighter details may leave out: the middle at least a quarter of the triangles, the low
// at least half and no more than the middle keeps, never the shape's size or a part of it (a
// cage's bar is a seventh of its bulk; the polygons that stand in for its curves lose a few per
// cent). Flat-faced shapes have nothing to leave out and are the same at every detail.
class LowDetail : public ::testing::TestWithParam<MeshCase> {};

TEST_P(LowDetail, IsALighterCopyOfTheFullShape) {
  const MeshData full = BuildMesh(GetParam().kind, Detail::Full),
                 middle = BuildMesh(GetParam().kind, Detail::Middle),
                 low = BuildMesh(GetParam().kind, Detail::Low);
  if (!HasLowDetail(GetParam().kind)) {
    EXPECT_EQ(middle.indices, full.indices);
    EXPECT_EQ(low.indices, full.indices);
    return;
  }
  EXPECT_LE(middle.indices.size() * 4, full.indices.size() * 3);
  EXPECT_LE(low.indices.size() * 2, full.indices.size());
  EXPECT_LE(low.indices.size(), middle.indices.size());
  glm::vec3 fullExtent(0);
  for (const MeshVertex& v : full.vertices) fullExtent = glm::max(fullExtent, glm::abs(v.position));
  for (const MeshData* lighter : {&middle, &low}) {
    glm::vec3 extent(0);
    for (const MeshVertex& v : lighter->vertices) extent = glm::max(extent, glm::abs(v.position));
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(extent[a], fullExtent[a], 0.01f) << "axis " << a;
    EXPECT_NEAR(Volume(*lighter), Volume(full), Volume(full) * 0.1);
  }
  for (Detail d : {Detail::Full, Detail::Middle, Detail::Low})
    EXPECT_EQ(MeshTriangles(GetParam().kind, d) * 3,
              static_cast<int>(BuildMesh(GetParam().kind, d).indices.size()));
}

// A convex shape's outline, seen from any side, is the hull of its vertices: it strays inward from
// the true one by a curve's share (each curve is divided within it) and at most as much again
// where the view falls between two divisions in both directions. The detail the draw list picks
// for a size rests on this.
TEST(RendererMeshes, AConvexShapesOutlineStraysNoMoreThanItsDetailAllows) {
  struct Case {
    Mesh kind;
    const char* name;
    float (*reach)(glm::vec3 u);  // the true shape's extent in direction u
  };
  const Case cases[] = {
      {Mesh::Sphere, "sphere", [](glm::vec3) { return 0.5f; }},
      {Mesh::Cylinder, "cylinder",
       [](glm::vec3 u) { return 0.5f * std::hypot(u.x, u.z) + 0.5f * std::abs(u.y); }},
  };
  for (const Case& c : cases)
    for (auto [detail, share] :
         {std::pair{Detail::Middle, kMiddleDetailError}, std::pair{Detail::Low, kLowDetailError}}) {
      SCOPED_TRACE(std::string(c.name) + (detail == Detail::Low ? " low" : " middle"));
      const MeshData m = BuildMesh(c.kind, detail);
      float stray = 0;
      for (int i = 0; i < 4000; ++i) {  // directions spread over the sphere (a spiral)
        const float z = 1.0f - (2.0f * static_cast<float>(i) + 1.0f) / 4000.0f,
                    a = 2.39996323f * static_cast<float>(i);
        const glm::vec3 u{std::sqrt(1.0f - z * z) * std::cos(a), z, std::sqrt(1.0f - z * z) * std::sin(a)};
        float hull = -1.0f;
        for (const MeshVertex& v : m.vertices) hull = std::max(hull, glm::dot(v.position, u));
        stray = std::max(stray, c.reach(u) - hull);
      }
      EXPECT_LE(stray, 2.0f * share * 0.5f);
      EXPECT_GT(stray, 0.5f * share * 0.5f) << "divided more finely than its detail needs";
    }
}

INSTANTIATE_TEST_SUITE_P(Renderer, LowDetail, ::testing::ValuesIn(kMeshes),
                         [](const auto& info) { return std::string(info.param.name); });

// Seen from an eye on its +z axis at least kTurnedEyeDistance radii away, a turned sphere has
// every triangle that faces away in its first run and every one that faces the eye in its last,
// each about half of it; between them only a band round the outline.
TEST(RendererMeshes, ATurnedSpheresRunsHoldTheTrianglesEachPassDraws) {
  for (Detail d : {Detail::Full, Detail::Middle, Detail::Low}) {
    SCOPED_TRACE(static_cast<int>(d));
    const TurnedMesh t = BuildTurnedSphere(d);
    const MeshData plain = BuildMesh(Mesh::Sphere, d);
    ASSERT_EQ(t.mesh.indices.size(), plain.indices.size());
    ASSERT_LE(t.towardBegin, t.awayEnd);
    ASSERT_LE(t.awayEnd, t.mesh.indices.size());
    EXPECT_EQ(t.towardBegin % 3, 0u);
    EXPECT_EQ(t.awayEnd % 3, 0u);
    EXPECT_LE(t.awayEnd - t.towardBegin, t.mesh.indices.size() / 8) << "the band round the outline";
    EXPECT_NEAR(Volume(t.mesh), Volume(plain), 1e-6) << "the same triangles";
    EXPECT_EQ(TurnedSphereTriangles(d),
              glm::ivec2(t.awayEnd / 3, (t.mesh.indices.size() - t.towardBegin) / 3));
    for (float radii : {kTurnedEyeDistance, 12.0f, 100.0f, 1e5f}) {
      const glm::vec3 eye{0, 0, 0.5f * radii};
      for (size_t i = 0; i < t.mesh.indices.size(); i += 3) {
        const glm::vec3 a = t.mesh.vertices[t.mesh.indices[i]].position,
                        b = t.mesh.vertices[t.mesh.indices[i + 1]].position,
                        c = t.mesh.vertices[t.mesh.indices[i + 2]].position;
        const bool faces = glm::dot(glm::cross(b - a, c - a), eye - a) > 0.0f;
        if (faces)
          EXPECT_GE(i, t.towardBegin) << "a triangle facing an eye " << radii << " radii off";
        else
          EXPECT_LT(i, t.awayEnd) << "a triangle facing away from an eye " << radii << " radii off";
      }
    }
  }
}

TEST(RendererMeshes, QuadIsAnOpenSquareFacingTheViewer) {
  const MeshData q = BuildMesh(Mesh::Quad);
  EXPECT_FALSE(IsClosedShape(Mesh::Quad));
  // Two triangles; with a single face the quad cannot pass the closed-surface tests, so it is kept
  // out of kMeshes.
  ASSERT_EQ(q.indices.size(), 6u);
  for (const MeshVertex& v : q.vertices) {
    EXPECT_EQ(v.normal, glm::vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(std::abs(v.position.x), 0.5f);
    EXPECT_FLOAT_EQ(std::abs(v.position.y), 0.5f);
  }
  EXPECT_TRUE(BuildMesh(Mesh::None).vertices.empty());
}

TEST(RendererMeshes, ShapesWithAFrontLookAlongPlusZ) {
  // The star and the torus lie in the xy plane: thin along z, wide across.
  for (Mesh kind : {Mesh::Star, Mesh::Torus}) {
    // Largest distance from the centre on each axis. A torus with radii 0.33 and 0.15 reaches 0.48
    // across and 0.15 along z, below the limit of 0.24.
    glm::vec3 extent(0);
    for (const MeshVertex& v : BuildMesh(kind).vertices) extent = glm::max(extent, glm::abs(v.position));
    EXPECT_LT(extent.z, 0.5f * extent.x) << static_cast<int>(kind);
    EXPECT_LT(extent.z, 0.5f * extent.y) << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace spindle::render
