#include "render/mesh_builder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace spindle::render {

namespace {

constexpr float kPi = 3.14159265358979f;

// A count of divisions by detail: as designed, the middle step, the low one.
int Steps(Detail d, int full, int middle, int low) {
  return d == Detail::Full ? full : d == Detail::Middle ? middle : low;
}

struct Builder {
  MeshData m;

  uint16_t Vertex(glm::vec3 p, glm::vec3 n) {
    m.vertices.push_back({p, glm::normalize(n)});
    return static_cast<uint16_t>(m.vertices.size() - 1);
  }

  // A triangle whose winding is made to agree with its vertices' normals, so every
  // generator can stay careless about parameter directions and back faces still cull.
  void Tri(uint16_t a, uint16_t b, uint16_t c) {
    const glm::vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
    const glm::vec3 face = glm::cross(pb - pa, pc - pa);
    if (glm::dot(face, face) < 1e-14f) return;  // degenerate (poles of a lathe)
    const glm::vec3 n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    if (glm::dot(face, n) < 0.0f) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  }

  // A flat-shaded triangle facing away from `centre`.
  void FlatTri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 centre = glm::vec3(0.0f)) {
    glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) < 1e-14f) return;
    n = glm::normalize(n);
    if (glm::dot(n, (a + b + c) / 3.0f - centre) < 0.0f) n = -n;
    const uint16_t ia = Vertex(a, n), ib = Vertex(b, n), ic = Vertex(c, n);
    Tri(ia, ib, ic);
  }

  // A (nu+1) × (nv+1) grid of vertices from f(u, v) in [0,1]², two triangles per cell.
  template <class F>
  void Grid(int nu, int nv, F f) {
    const auto base = static_cast<uint16_t>(m.vertices.size());
    for (int j = 0; j <= nv; ++j)
      for (int i = 0; i <= nu; ++i) {
        glm::vec3 p, n;
        f(static_cast<float>(i) / nu, static_cast<float>(j) / nv, p, n);
        Vertex(p, n);
      }
    auto at = [&](int i, int j) { return static_cast<uint16_t>(base + j * (nu + 1) + i); };
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        Tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        Tri(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      }
  }

  // A profile (radius, height, normal in the radius/height plane) turned about the y axis.
  struct ProfilePoint {
    float r, y, nr, ny;
  };
  void Lathe(const std::vector<ProfilePoint>& profile, int segments) {
    const int nv = static_cast<int>(profile.size()) - 1;
    Grid(segments, nv, [&](float u, float v, glm::vec3& p, glm::vec3& n) {
      const ProfilePoint& q = profile[static_cast<size_t>(std::lround(v * nv))];
      const float a = u * 2.0f * kPi;
      p = {q.r * std::sin(a), q.y, q.r * std::cos(a)};
      n = {q.nr * std::sin(a), q.ny, q.nr * std::cos(a)};
      if (glm::dot(n, n) < 1e-12f) n = {0, q.ny >= 0 ? 1.0f : -1.0f, 0};
    });
  }

  // A flat disc at height y facing up (+1) or down (-1).
  void Disc(float radius, float y, float facing, int segments) {
    const uint16_t centre = Vertex({0, y, 0}, {0, facing, 0});
    const auto first = static_cast<uint16_t>(m.vertices.size());
    for (int i = 0; i <= segments; ++i) {
      const float a = 2.0f * kPi * i / segments;
      Vertex({radius * std::sin(a), y, radius * std::cos(a)}, {0, facing, 0});
    }
    for (int i = 0; i < segments; ++i)
      Tri(centre, static_cast<uint16_t>(first + i), static_cast<uint16_t>(first + i + 1));
  }

  // A tube of radius `r` around the circle of radius `big` spanned by the unit axes a, b.
  void CircleTube(glm::vec3 a, glm::vec3 b, float big, float r, int segments, int sides) {
    const glm::vec3 binormal = glm::normalize(glm::cross(a, b));
    Grid(segments, sides, [&](float u, float v, glm::vec3& p, glm::vec3& n) {
      const float t = u * 2.0f * kPi, s = v * 2.0f * kPi;
      const glm::vec3 radial = std::cos(t) * a + std::sin(t) * b;
      n = std::cos(s) * radial + std::sin(s) * binormal;
      p = radial * big + n * r;
    });
  }
};

MeshData Sphere(Detail d) {
  Builder b;
  b.Grid(Steps(d, 40, 30, 20), Steps(d, 24, 16, 12), [](float u, float v, glm::vec3& p, glm::vec3& n) {
    const float lon = u * 2.0f * kPi, lat = (v - 0.5f) * kPi;
    n = {std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
    p = n * 0.5f;
  });
  return b.m;
}

// A soft-edged box: a smaller box grown by a rounding radius.
MeshData RoundedCube(Detail d) {
  Builder b;
  const float h = 0.27f, r = 0.14f, e = h + r;
  // Face coordinates: more steps across the rounded edges than across the flat middle (which
  // needs none of its own).
  std::vector<float> coords;
  const int k = Steps(d, 5, 4, 3);
  for (int i = 0; i < k; ++i) coords.push_back(-e + r * (1.0f - std::cos(0.5f * kPi * i / k)));
  coords.push_back(-h);
  if (d == Detail::Full) coords.push_back(0.0f);
  coords.push_back(h);
  for (int i = k - 1; i >= 0; --i) coords.push_back(e - r * (1.0f - std::cos(0.5f * kPi * i / k)));
  const int n = static_cast<int>(coords.size()) - 1;
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int f = 0; f < 6; ++f) {
    const glm::vec3 normal = axes[f % 3] * (f < 3 ? 1.0f : -1.0f);
    const glm::vec3 s = axes[(f + 1) % 3], t = axes[(f + 2) % 3];
    b.Grid(n, n, [&](float u, float v, glm::vec3& p, glm::vec3& nn) {
      const float cu = coords[static_cast<size_t>(std::lround(u * n))];
      const float cv = coords[static_cast<size_t>(std::lround(v * n))];
      const glm::vec3 q = normal * e + s * cu + t * cv;
      const glm::vec3 inner = glm::clamp(q, glm::vec3(-h), glm::vec3(h));
      nn = glm::normalize(q - inner);
      p = inner + nn * r;
    });
  }
  return b.m;
}

MeshData Cylinder(Detail d) {
  Builder b;
  const int segments = Steps(d, 48, 30, 24);
  b.Lathe({{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, segments);
  b.Disc(0.5f, 0.5f, 1.0f, segments);
  b.Disc(0.5f, -0.5f, -1.0f, segments);
  return b.m;
}

// Lies in the xy plane, so from the front it shows its hole.
MeshData Torus(float big, float small, Detail d) {
  Builder b;
  b.CircleTube({1, 0, 0}, {0, 1, 0}, big, small, Steps(d, 48, 32, 32), Steps(d, 20, 16, 12));
  return b.m;
}

MeshData Cone(Detail d) {
  Builder b;
  const float r = 0.42f, y0 = -0.4f, y1 = 0.45f;
  const float len = std::hypot(r, y1 - y0);
  const float nr = (y1 - y0) / len, ny = r / len;
  // The side is straight: its steps up only shorten the triangles (the highlight comes in finer
  // bands), which the lighter details do with fewer of.
  const int steps = Steps(d, 6, 2, 1), segments = Steps(d, 40, 28, 20);
  std::vector<Builder::ProfilePoint> side;
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    side.push_back({r * (1.0f - t), y0 + (y1 - y0) * t, nr, ny});
  }
  b.Lathe(side, segments);
  b.Disc(r, y0, -1.0f, segments);
  return b.m;
}

MeshData Octahedron() {
  Builder b;
  const glm::vec3 top{0, 0.5f, 0}, bottom{0, -0.5f, 0};
  const glm::vec3 ring[4] = {{0.4f, 0, 0}, {0, 0, 0.4f}, {-0.4f, 0, 0}, {0, 0, -0.4f}};
  for (int i = 0; i < 4; ++i) {
    b.FlatTri(top, ring[i], ring[(i + 1) % 4]);
    b.FlatTri(bottom, ring[(i + 1) % 4], ring[i]);
  }
  return b.m;
}

// A puffy five-pointed star facing +z, point up.
MeshData Star() {
  Builder b;
  const float outer = 0.5f, inner = 0.22f, dome = 0.2f, rim = 0.05f;
  glm::vec2 outline[10];
  for (int i = 0; i < 10; ++i) {
    const float a = kPi / 2 + kPi * i / 5;
    const float rr = (i % 2 == 0) ? outer : inner;
    outline[i] = {rr * std::cos(a), rr * std::sin(a)};
  }
  for (int i = 0; i < 10; ++i) {
    const glm::vec2 p = outline[i], q = outline[(i + 1) % 10];
    for (float side : {1.0f, -1.0f}) {
      const glm::vec3 c{0, 0, side * dome};
      const glm::vec3 pc{p, side * rim}, qc{q, side * rim};
      b.FlatTri(c, pc, qc, {0, 0, 0});
    }
    // The rim between front and back: two triangles facing out of the outline.
    const glm::vec3 a{p, rim}, bb{q, rim}, c{q, -rim}, d{p, -rim};
    const glm::vec3 mid{(p + q) * 0.5f * 0.5f, 0.0f};
    b.FlatTri(a, bb, c, mid);
    b.FlatTri(a, c, d, mid);
  }
  return b.m;
}

MeshData Capsule(Detail d) {
  Builder b;
  const float r = 0.25f, half = 0.25f;
  const int steps = Steps(d, 10, 6, 5);
  std::vector<Builder::ProfilePoint> profile;
  for (int i = 0; i <= steps; ++i) {  // bottom cap
    const float a = -kPi / 2 + kPi / 2 * i / steps;
    profile.push_back({r * std::cos(a), -half + r * std::sin(a), std::cos(a), std::sin(a)});
  }
  for (int i = 0; i <= steps; ++i) {  // top cap
    const float a = kPi / 2 * i / steps;
    profile.push_back({r * std::cos(a), half + r * std::sin(a), std::cos(a), std::sin(a)});
  }
  b.Lathe(profile, Steps(d, 32, 24, 16));
  return b.m;
}

// A cut gem: flat table, crown, girdle and a pointed pavilion, faceted.
MeshData Diamond() {
  Builder b;
  const int n = 8;
  const float tableY = 0.22f, tableR = 0.27f, girdleY = 0.05f, girdleR = 0.5f, culetY = -0.5f;
  const glm::vec3 top{0, tableY, 0}, culet{0, culetY, 0};
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
    const glm::vec3 t0{tableR * std::sin(a0), tableY, tableR * std::cos(a0)};
    const glm::vec3 t1{tableR * std::sin(a1), tableY, tableR * std::cos(a1)};
    const glm::vec3 g0{girdleR * std::sin(a0), girdleY, girdleR * std::cos(a0)};
    const glm::vec3 g1{girdleR * std::sin(a1), girdleY, girdleR * std::cos(a1)};
    b.FlatTri(top, t0, t1, {0, 0, 0});
    b.FlatTri(t0, g0, g1, {0, 0, 0});
    b.FlatTri(t0, g1, t1, {0, 0, 0});
    b.FlatTri(g0, culet, g1, {0, 0, 0});
  }
  return b.m;
}

// A band around the y axis with rounded lips (the line clearers' marks): a closed
// cross-section turned about the axis.
MeshData Ring(Detail d) {
  Builder b;
  const float r = 0.47f, half = 0.5f, lip = 0.03f;
  std::vector<Builder::ProfilePoint> profile;
  const int steps = Steps(d, 6, 4, 3);
  for (int i = 0; i <= steps; ++i) {  // bottom lip, inside to outside
    const float a = -kPi + kPi * i / steps;
    profile.push_back({r + lip * std::cos(a), -half + lip + lip * std::sin(a), std::cos(a), std::sin(a)});
  }
  for (int i = 0; i <= steps; ++i) {  // top lip, outside to inside
    const float a = kPi * i / steps;
    profile.push_back({r + lip * std::cos(a), half - lip + lip * std::sin(a), std::cos(a), std::sin(a)});
  }
  profile.push_back(profile.front());  // the inner wall closes the loop
  profile.back().nr = -1.0f;
  profile.back().ny = 0.0f;
  b.Lathe(profile, Steps(d, 48, 32, 24));
  return b.m;
}

// Bars around a ball: meridians meeting at the poles and three rings of latitude.
MeshData Cage(Detail d) {
  Builder b;
  const float bar = 0.035f, big = 0.5f - bar;
  const int segments = Steps(d, 40, 28, 20), sides = Steps(d, 8, 8, 6);
  for (int i = 0; i < 4; ++i) {
    const float a = kPi * i / 4;
    b.CircleTube({std::sin(a), 0, std::cos(a)}, {0, 1, 0}, big, bar, segments, sides);
  }
  for (float y : {-0.28f, 0.0f, 0.28f}) {
    const float rr = std::sqrt(big * big - y * y);
    const auto first = b.m.vertices.size();
    b.CircleTube({1, 0, 0}, {0, 0, 1}, rr, bar, segments, sides);
    for (size_t i = first; i < b.m.vertices.size(); ++i) b.m.vertices[i].position.y += y;
  }
  return b.m;
}

MeshData Quad() {
  Builder b;
  const uint16_t a = b.Vertex({-0.5f, -0.5f, 0}, {0, 0, 1}), c = b.Vertex({0.5f, -0.5f, 0}, {0, 0, 1}),
                 d = b.Vertex({0.5f, 0.5f, 0}, {0, 0, 1}), e = b.Vertex({-0.5f, 0.5f, 0}, {0, 0, 1});
  b.Tri(a, c, d);
  b.Tri(a, d, e);
  return b.m;
}

}  // namespace

MeshData BuildMesh(Mesh kind, Detail detail) {
  const Detail d = HasLowDetail(kind) ? detail : Detail::Full;
  switch (kind) {
    case Mesh::None:
      return {};
    case Mesh::Sphere:
      return Sphere(d);
    case Mesh::Cube:
      return RoundedCube(d);
    case Mesh::Cylinder:
      return Cylinder(d);
    case Mesh::Torus:
      return Torus(0.33f, 0.15f, d);
    case Mesh::Cone:
      return Cone(d);
    case Mesh::Octahedron:
      return Octahedron();
    case Mesh::Star:
      return Star();
    case Mesh::Capsule:
      return Capsule(d);
    case Mesh::Diamond:
      return Diamond();
    case Mesh::Ring:
      return Ring(d);
    case Mesh::Cage:
      return Cage(d);
    case Mesh::Quad:
      return Quad();
  }
  return {};
}

bool HasLowDetail(Mesh kind) {
  return kind != Mesh::None && kind != Mesh::Octahedron && kind != Mesh::Star && kind != Mesh::Diamond &&
         kind != Mesh::Quad;
}

int MeshTriangles(Mesh kind, Detail detail) {
  // Filled a kind at a time as frames ask, so that the first frame builds no mesh it does not show.
  static int counts[kMeshKindCount][kDetailCount] = {};
  const auto k = static_cast<size_t>(kind), d = static_cast<size_t>(detail);
  if (k >= static_cast<size_t>(kMeshKindCount) || d >= static_cast<size_t>(kDetailCount)) return 0;
  int& n = counts[k][d];
  if (n == 0) n = static_cast<int>(BuildMesh(kind, detail).indices.size() / 3);
  return n;
}

TurnedMesh BuildTurnedSphere(Detail detail) {
  TurnedMesh t;
  MeshData& m = t.mesh;
  m = BuildMesh(Mesh::Sphere, detail);
  // A triangle faces an eye at (0, 0, e) where dot(n, eye - p) > 0 for its face normal n: never
  // where n.z <= 0 (the shape holds its centre), always from e >= dot(n, p) / n.z on.
  const float nearest = kTurnedEyeDistance * 0.5f;
  auto runOf = [&](const uint16_t* tri) {
    const glm::vec3 a = m.vertices[tri[0]].position, b = m.vertices[tri[1]].position,
                    c = m.vertices[tri[2]].position;
    const glm::vec3 n = glm::cross(b - a, c - a);
    return n.z <= 0.0f ? 0 : glm::dot(n, a) <= n.z * nearest ? 2 : 1;  // away only, either way, toward only
  };
  const std::vector<uint16_t> all = std::move(m.indices);
  m.indices.clear();
  for (int run = 0; run < 3; ++run) {
    if (run == 1) t.towardBegin = m.indices.size();
    if (run == 2) t.awayEnd = m.indices.size();
    for (size_t i = 0; i + 2 < all.size(); i += 3)
      if (runOf(&all[i]) == run) m.indices.insert(m.indices.end(), &all[i], &all[i] + 3);
  }
  return t;
}

glm::ivec2 TurnedSphereTriangles(Detail detail) {
  static std::array<glm::ivec2, kDetailCount> counts{};  // filled as frames ask
  glm::ivec2& n = counts[static_cast<size_t>(detail) % kDetailCount];
  if (n.x == 0) {
    const TurnedMesh t = BuildTurnedSphere(detail);
    n = glm::ivec2(t.awayEnd, t.mesh.indices.size() - t.towardBegin) / 3;
  }
  return n;
}

bool IsClosedShape(Mesh kind) { return kind != Mesh::Quad && kind != Mesh::None; }

}  // namespace spindle::render
