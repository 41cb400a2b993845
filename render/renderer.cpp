#include "render/renderer.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "render/draw_list.h"
#include "render/font_atlas.h"
#include "render/gl.h"
#include "render/mesh_builder.h"
#include "render/shaders.h"

namespace spindle {

using namespace render;

namespace {

// A program's compiling and linking are started for every program at once, and their outcome
// is asked for only after the meshes and the font are uploaded: each question waits for the
// driver (in a browser, a round trip to the GPU process), and the compiler works meanwhile.
struct PendingProgram {
  GLuint program = 0, vertex = 0, fragment = 0;
};

PendingProgram StartProgram(const char* vs, const char* fs) {
  PendingProgram p{glCreateProgram(), glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
  for (auto [shader, source] : {std::pair{p.vertex, vs}, std::pair{p.fragment, fs}}) {
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(p.program, shader);
  }
  glLinkProgram(p.program);
  return p;
}

/// The linked program, or 0 and why not: the first shader that failed to compile, else the link.
GLuint FinishProgram(const PendingProgram& p, std::string* error) {
  GLint ok = 0;
  glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
  if (!ok && error) {
    char log[2048] = {};
    *error = "";
    for (auto [shader, kind] : {std::pair{p.vertex, "vertex"}, std::pair{p.fragment, "fragment"}}) {
      GLint compiled = 0;
      glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
      if (compiled) continue;
      glGetShaderInfoLog(shader, sizeof log, nullptr, log);
      *error = std::string(kind) + " shader: " + log;
      break;
    }
    if (error->empty()) {
      glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
      *error = std::string("program link: ") + log;
    }
  }
  glDeleteShader(p.vertex);
  glDeleteShader(p.fragment);
  if (ok) return p.program;
  glDeleteProgram(p.program);
  return 0;
}

// Only real changes reach GL, and each one is counted.
class GlState {
 public:
  explicit GlState(RenderStats& stats) : stats_(stats) {}
  void Invalidate() { program_ = vao_ = texture_ = ~0u, blend_ = depthTest_ = depthWrite_ = cull_ = -1; }
  void Program(GLuint p) {
    if (Set(program_, p)) glUseProgram(p);
  }
  void VertexArray(GLuint v) {
    if (Set(vao_, v)) glBindVertexArray(v);
  }
  void Texture(GLuint t) {
    if (Set(texture_, t)) glBindTexture(GL_TEXTURE_2D, t);
  }
  void Blend(bool on) {
    if (Set(blend_, on ? 1 : 0)) {
      if (on) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        glDisable(GL_BLEND);
      }
    }
  }
  void Depth(bool test, bool write) {
    if (Set(depthTest_, test ? 1 : 0)) test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (Set(depthWrite_, write ? 1 : 0)) glDepthMask(write ? GL_TRUE : GL_FALSE);
  }
  /// 0 none, 1 back faces, 2 front faces.
  void Cull(int mode) {
    if (!Set(cull_, mode)) return;
    if (mode == 0) {
      glDisable(GL_CULL_FACE);
      return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(mode == 1 ? GL_BACK : GL_FRONT);
  }

 private:
  template <class T>
  bool Set(T& cached, T value) {
    if (cached == value) return false;
    cached = value;
    ++stats_.stateChanges;
    return true;
  }
  RenderStats& stats_;
  GLuint program_ = ~0u, vao_ = ~0u, texture_ = ~0u;
  int blend_ = -1, depthTest_ = -1, depthWrite_ = -1, cull_ = -1;
};

// A vertex buffer filled from one of a frame's lists, and how many bytes it holds.
struct StreamBuffer {
  GLuint id = 0;
  size_t bytes = 0;
};

struct GpuMesh {
  GLuint vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  // What a pass of back faces draws, [0, awayCount), and one of front faces, [towardFirst, end):
  // the whole mesh but for a turned sphere (TurnedMesh).
  GLsizei awayCount = 0, towardFirst = 0;
  bool closed = true;
  GLuint vao[2] = {0, 0};  // opaque, translucent: each with its own instance buffer
  StreamBuffer instances[2];
};

// A vertex buffer of quads (4 vertices each) drawn with the shared quad indices.
struct QuadBuffer {
  GLuint vao = 0;
  StreamBuffer vertices;
};

void SetFloatAttrib(GLuint index, int size, GLsizei stride, size_t offset, GLuint divisor = 0) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(index, divisor);
}

}  // namespace

struct Renderer::Impl {
  RenderStats stats;
  GlState gl{stats};
  bool ready = false;

  GLuint meshProgram = 0, backgroundProgram = 0, spriteProgram = 0, uiProgram = 0;
  GLint meshViewProj = -1, meshEye = -1, meshLight = -1, meshTime = -1, meshForward = -1, meshDepth = -1,
        meshHaze = -1, meshHazeFrom = -1;
  GLint bgColor = -1, bgAspect = -1;
  GLint spriteViewProj = -1, spriteFont = -1;
  GLint uiScreen = -1, uiFont = -1, uiPixel = -1;
  std::array<GpuMesh, kMeshBatchCount> meshes{};  // by MeshBatch
  GLuint emptyVao = 0;
  GLuint quadIndices = 0;
  size_t quadIndexCapacity = 0;  // quads
  QuadBuffer particles, texts, ui;
  GLuint fontTexture = 0;
  std::optional<FontAtlas> font;
  std::string fontError;  // why there is no font
  DrawListCache cache;
  // This frame's lists and those of the frame on screen (which the GL buffers hold), by turns.
  FrameDrawList lists[2];
  int drawnList = 0;
  bool drawnValid = false;  // false: the next frame is drawn whatever it shows
  glm::ivec2 drawnSize{0};

  ~Impl() {
    if (started) {  // compiling, never finished: the programs are not in their places yet
      for (const PendingProgram& p : pending) {
        glDeleteShader(p.vertex);
        glDeleteShader(p.fragment);
        glDeleteProgram(p.program);
      }
    }
    if (!ready && !started) return;
    for (GpuMesh& m : meshes) {
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
      for (StreamBuffer& b : m.instances) glDeleteBuffers(1, &b.id);
      glDeleteVertexArrays(2, m.vao);
    }
    for (QuadBuffer* q : {&particles, &texts, &ui}) {
      glDeleteBuffers(1, &q->vertices.id);
      glDeleteVertexArrays(1, &q->vao);
    }
    glDeleteBuffers(1, &quadIndices);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteTextures(1, &fontTexture);
    for (GLuint p : {meshProgram, backgroundProgram, spriteProgram, uiProgram}) glDeleteProgram(p);
  }

  // A mesh is built the first time a frame draws it, and the ones not drawn yet one a frame in
  // the frames that build none: the first frame, the home screen, waits for two meshes instead
  // of every shape a board shows.
  bool BuildMesh(size_t batch) {
    GpuMesh& m = meshes[batch];
    const Mesh kind = BatchMesh(batch);
    const Detail detail = BatchDetail(batch);
    // No mesh for no kind, nor a lighter detail that a kind does not have (the draw list never asks).
    if (m.vbo != 0 || kind == Mesh::None || (detail != Detail::Full && !HasLowDetail(kind))) return false;
    TurnedMesh turned;
    if (BatchTurned(batch)) {
      turned = BuildTurnedSphere(detail);
    } else {
      turned.mesh = render::BuildMesh(kind, detail);
      turned.awayEnd = turned.mesh.indices.size();
    }
    const MeshData& data = turned.mesh;
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.awayCount = static_cast<GLsizei>(turned.awayEnd);
    m.towardFirst = static_cast<GLsizei>(turned.towardBegin);
    m.closed = IsClosedShape(kind);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    for (StreamBuffer& b : m.instances) glGenBuffers(1, &b.id);
    glGenVertexArrays(2, m.vao);
    for (int pass = 0; pass < 2; ++pass) {
      gl.VertexArray(m.vao[pass]);
      glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
      SetFloatAttrib(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
      SetFloatAttrib(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
      if (pass == 0)
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
      glBindBuffer(GL_ARRAY_BUFFER, m.instances[pass].id);
      for (GLuint col = 0; col < 4; ++col)
        SetFloatAttrib(2 + col, 4, sizeof(MeshInstance),
                       offsetof(MeshInstance, model) + col * sizeof(glm::vec4), 1);
      for (GLuint col = 0; col < 3; ++col)
        SetFloatAttrib(6 + col, 3, sizeof(MeshInstance),
                       offsetof(MeshInstance, normal) + col * sizeof(glm::vec4), 1);
      SetFloatAttrib(9, 4, sizeof(MeshInstance), offsetof(MeshInstance, color), 1);
      SetFloatAttrib(10, 4, sizeof(MeshInstance), offsetof(MeshInstance, params), 1);
    }
    gl.VertexArray(0);
    return true;
  }

  /// Builds the meshes this frame draws; when they were all there, one not built yet.
  void BuildMeshesFor(const FrameDrawList& frame) {
    bool built = false;
    for (size_t b = 0; b < meshes.size(); ++b)
      if (!frame.opaque[b].empty() || !frame.translucent[b].empty()) built = BuildMesh(b) || built;
    for (size_t b = 0; b < meshes.size() && !built; ++b) built = BuildMesh(b);
  }

  void BuildQuadBuffers() {
    glGenBuffers(1, &quadIndices);
    EnsureQuadIndices(1024);
    for (QuadBuffer* q : {&particles, &texts}) {
      glGenVertexArrays(1, &q->vao);
      glGenBuffers(1, &q->vertices.id);
      glBindVertexArray(q->vao);
      glBindBuffer(GL_ARRAY_BUFFER, q->vertices.id);
      SetFloatAttrib(0, 3, sizeof(SpriteVertex), offsetof(SpriteVertex, position));
      SetFloatAttrib(1, 2, sizeof(SpriteVertex), offsetof(SpriteVertex, uv));
      SetFloatAttrib(2, 4, sizeof(SpriteVertex), offsetof(SpriteVertex, color));
      SetFloatAttrib(3, 4, sizeof(SpriteVertex), offsetof(SpriteVertex, params));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
    }
    glGenVertexArrays(1, &ui.vao);
    glGenBuffers(1, &ui.vertices.id);
    glBindVertexArray(ui.vao);
    glBindBuffer(GL_ARRAY_BUFFER, ui.vertices.id);
    SetFloatAttrib(0, 2, sizeof(UiVertex), offsetof(UiVertex, position));
    SetFloatAttrib(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
    SetFloatAttrib(2, 4, sizeof(UiVertex), offsetof(UiVertex, color));
    SetFloatAttrib(3, 4, sizeof(UiVertex), offsetof(UiVertex, shape));
    SetFloatAttrib(4, 4, sizeof(UiVertex), offsetof(UiVertex, extra));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
    glBindVertexArray(0);
    glGenVertexArrays(1, &emptyVao);
  }

  // The element buffer is state of the vertex arrays; refilling the same buffer keeps them valid.
  void EnsureQuadIndices(size_t quads) {
    if (quads <= quadIndexCapacity) return;
    size_t capacity = std::max<size_t>(quadIndexCapacity * 2, quads);
    std::vector<uint32_t> idx;
    idx.reserve(capacity * 6);
    for (uint32_t q = 0; q < capacity; ++q)
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(q * 4 + i);
    gl.VertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    quadIndexCapacity = capacity;
  }

  void UploadFont() {
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->width, font->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font->pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  // The four programs: where each goes, and its sources.
  struct ProgramSource {
    GLuint Impl::*program;
    const char *vs, *fs;
  };
  static constexpr ProgramSource kPrograms[] = {
      {&Impl::meshProgram, shaders::kMeshVertex.c_str(), shaders::kMeshFragment.c_str()},
      {&Impl::backgroundProgram, shaders::kBackgroundVertex.c_str(), shaders::kBackgroundFragment.c_str()},
      {&Impl::spriteProgram, shaders::kSpriteVertex.c_str(), shaders::kSpriteFragment.c_str()},
      {&Impl::uiProgram, shaders::kUiVertex.c_str(), shaders::kUiFragment.c_str()}};
  PendingProgram pending[std::size(kPrograms)];
  bool started = false;

  bool Start(std::string* error) {
    if (ready || started) return true;
    if (!font) {
      if (error) *error = fontError;
      return false;
    }
    for (size_t i = 0; i < std::size(kPrograms); ++i)
      pending[i] = StartProgram(kPrograms[i].vs, kPrograms[i].fs);
    BuildQuadBuffers();
    UploadFont();
    started = true;
    return true;
  }

  bool Init(std::string* error) {
    if (ready) return true;
    if (!Start(error)) return false;
    started = false;
    bool linked = true;
    for (size_t i = 0; i < std::size(kPrograms); ++i) {
      std::string why;
      this->*kPrograms[i].program = FinishProgram(pending[i], &why);
      if (!(this->*kPrograms[i].program) && linked) {
        linked = false;
        if (error) *error = why;
      }
    }
    if (!linked) return false;
    meshViewProj = glGetUniformLocation(meshProgram, "u_viewProj");
    meshEye = glGetUniformLocation(meshProgram, "u_eye");
    meshLight = glGetUniformLocation(meshProgram, "u_light");
    meshTime = glGetUniformLocation(meshProgram, "u_time");
    meshForward = glGetUniformLocation(meshProgram, "u_forward");
    meshDepth = glGetUniformLocation(meshProgram, "u_depthRange");
    meshHaze = glGetUniformLocation(meshProgram, "u_haze");
    meshHazeFrom = glGetUniformLocation(meshProgram, "u_hazeFrom");
    bgColor = glGetUniformLocation(backgroundProgram, "u_color");
    bgAspect = glGetUniformLocation(backgroundProgram, "u_aspect");
    spriteViewProj = glGetUniformLocation(spriteProgram, "u_viewProj");
    spriteFont = glGetUniformLocation(spriteProgram, "u_font");
    uiScreen = glGetUniformLocation(uiProgram, "u_screen");
    uiFont = glGetUniformLocation(uiProgram, "u_font");
    uiPixel = glGetUniformLocation(uiProgram, "u_pixel");
    // The renderer is the context's only user: what it set stays set from frame to frame.
    gl.Invalidate();
    glActiveTexture(GL_TEXTURE0);
    ready = true;
    return true;
  }

  // Fills `b` with `now`. When it holds `held` (the same list of the frame on screen), only the
  // span of elements that differ goes up.
  template <class T>
  void Refill(StreamBuffer& b, const std::vector<T>& now, const std::vector<T>* held) {
    RefillBytes(b, now.data(), now.size(), sizeof(T), held ? held->data() : nullptr, held ? held->size() : 0);
  }
  void RefillBytes(StreamBuffer& b, const void* nowData, size_t count, size_t stride, const void* heldData,
                   size_t heldCount) {
    const auto* now = static_cast<const unsigned char*>(nowData);
    const auto* held = static_cast<const unsigned char*>(heldData);
    const size_t bytes = count * stride;
    size_t first = 0, end = count;
    if (held && heldCount == count && b.bytes == bytes) {
      const auto same = [&](size_t i) {
        return std::memcmp(now + i * stride, held + i * stride, stride) == 0;
      };
      while (first < end && same(first)) ++first;
      while (end > first && same(end - 1)) --end;
      if (first == end) return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, b.id);
    if (b.bytes == bytes && (first > 0 || end < count)) {
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * stride),
                      static_cast<GLsizeiptr>((end - first) * stride), now + first * stride);
    } else {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), now, GL_DYNAMIC_DRAW);
      b.bytes = bytes;
    }
    stats.uploadedBytes += static_cast<int>((end - first) * stride);
  }

  // What a buffer holds, given its list of the frame on screen: that list while the GL buffers
  // hold that frame.
  template <class T>
  const std::vector<T>* Held(const std::vector<T>& inDrawn) const {
    return drawnValid ? &inDrawn : nullptr;
  }

  template <class V>
  void DrawQuads(QuadBuffer& q, const std::vector<V>& vertices, const std::vector<V>& heldInDrawn) {
    if (vertices.empty()) return;
    const size_t quads = vertices.size() / 4;
    EnsureQuadIndices(quads);
    gl.VertexArray(q.vao);
    Refill(q.vertices, vertices, Held(heldInDrawn));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(quads * 2);
  }

  // `held`: the list the instance buffer was last filled from, or null to leave it as it is.
  // `faces`: the triangles the pass draws, the back (1) or front ones (2) or all (0).
  void DrawInstances(GpuMesh& m, int pass, const std::vector<MeshInstance>& instances,
                     const std::vector<MeshInstance>* held, bool upload, int faces) {
    gl.VertexArray(m.vao[pass]);
    if (upload) Refill(m.instances[pass], instances, held);
    const GLsizei first = faces == 2 ? m.towardFirst : 0;
    const GLsizei count = (faces == 1 ? m.awayCount : m.indexCount) - first;
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(static_cast<size_t>(first) * sizeof(uint16_t)),
                            static_cast<GLsizei>(instances.size()));
    ++stats.drawCalls;
    stats.triangles += count / 3 * static_cast<int>(instances.size());
  }

  bool Draw(const World& world, int width, int height) {
    stats = RenderStats{};
    if (!ready || width <= 0 || height <= 0) return false;
    const glm::ivec2 size{width, height};
    const float bufferScale =
        world.screenSize.y > 0.0f ? static_cast<float>(height) / world.screenSize.y : 1.0f;
    FrameDrawList& next = lists[1 - drawnList];
    BuildDrawList(world, font ? &*font : nullptr, next, &cache, bufferScale);
    if (drawnValid && drawnSize == size && !MustDraw(lists[drawnList], next)) return false;
    DrawFrame(next, lists[drawnList], size);
    drawnList = 1 - drawnList;
    drawnValid = true;
    drawnSize = size;
    stats.drawn = true;
    return true;
  }

  // `drawn`: the lists of the frame on screen.
  void DrawFrame(const FrameDrawList& list, const FrameDrawList& drawn, glm::ivec2 size) {
    BuildMeshesFor(list);
    glViewport(0, 0, size.x, size.y);
    gl.Depth(false, true);  // the depth buffer clears only where it may be written
    glClearColor(list.background.r, list.background.g, list.background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Backdrop: a gradient with a soft glow behind the board.
    gl.Depth(false, false);
    gl.Blend(false);
    gl.Cull(0);
    gl.Program(backgroundProgram);
    const glm::vec2 screen = list.screenSize;
    glUniform4fv(bgColor, 1, glm::value_ptr(list.background));
    glUniform2f(bgAspect, 1.0f, screen.x > 0 ? screen.y / screen.x : 1.0f);
    gl.VertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;

    if (list.hasCamera) {
      const glm::mat4 viewProj = list.projection * list.view;
      const glm::mat4& v = list.view;
      const glm::vec3 right{v[0][0], v[1][0], v[2][0]}, up{v[0][1], v[1][1], v[2][1]},
          back{v[0][2], v[1][2], v[2][2]};
      // The key light rides with the camera, so every side of the cylinder is lit alike.
      const glm::vec3 light = glm::normalize(-0.45f * right + 0.75f * up + 0.55f * back);
      gl.Program(meshProgram);
      glUniformMatrix4fv(meshViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniform3fv(meshEye, 1, glm::value_ptr(list.cameraPosition));
      glUniform3fv(meshLight, 1, glm::value_ptr(light));
      glUniform1f(meshTime, list.time);
      glUniform3fv(meshForward, 1, glm::value_ptr(-back));
      glUniform2fv(meshDepth, 1, glm::value_ptr(list.depthRange));
      const glm::vec3 haze = glm::vec3(list.background) * 0.9f;
      glUniform3fv(meshHaze, 1, glm::value_ptr(haze));
      glUniform1f(meshHazeFrom, kFarSideDepth);
      gl.Depth(true, true);
      for (size_t b = 0; b < meshes.size(); ++b) {
        if (list.opaque[b].empty()) continue;
        gl.Cull(meshes[b].closed ? 1 : 0);
        DrawInstances(meshes[b], 0, list.opaque[b], Held(drawn.opaque[b]), true, meshes[b].closed ? 2 : 0);
      }
      // Translucent shells: inner (back) faces first, then the near ones, without depth writes;
      // of each kind the lightest detail first, as it stands farther off.
      gl.Depth(true, false);
      gl.Blend(true);
      for (size_t full = 0; full < kMeshBatchCount; full += kDetailCount)
        for (Detail d : {Detail::Low, Detail::Middle, Detail::Full}) {
          const size_t b = full + static_cast<size_t>(d);
          const std::vector<MeshInstance>& shells = list.translucent[b];
          if (shells.empty()) continue;
          const std::vector<MeshInstance>* held = Held(drawn.translucent[b]);
          if (meshes[b].closed) {
            gl.Cull(2);
            DrawInstances(meshes[b], 1, shells, held, true, 1);
            gl.Cull(1);
            DrawInstances(meshes[b], 1, shells, held, false, 2);
          } else {
            gl.Cull(0);
            DrawInstances(meshes[b], 1, shells, held, true, 0);
          }
        }
      gl.Cull(0);
      if (!list.particles.empty() || !list.texts.empty()) {
        gl.Program(spriteProgram);
        glUniformMatrix4fv(spriteViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform1i(spriteFont, 0);
        gl.Texture(fontTexture);
        DrawQuads(particles, list.particles, drawn.particles);
        // Floating texts stay readable in front of the spheres.
        gl.Depth(false, false);
        DrawQuads(texts, list.texts, drawn.texts);
      }
    }

    gl.Depth(false, false);
    gl.Blend(true);
    gl.Cull(0);
    if (!list.ui.empty()) {
      gl.Program(uiProgram);
      glUniform2f(uiScreen, screen.x, screen.y);
      glUniform1f(uiPixel, screen.y / static_cast<float>(size.y));
      glUniform1i(uiFont, 0);
      gl.Texture(fontTexture);
      DrawQuads(ui, list.ui, drawn.ui);
    }
    gl.VertexArray(0);
  }
};

Renderer::Renderer(FontAtlas font) : Renderer(FontLoad{std::move(font), {}}) {}
Renderer::Renderer(FontLoad font) : impl_(std::make_unique<Impl>()) {
  impl_->font = std::move(font.atlas);
  impl_->fontError = std::move(font.error);
}
Renderer::~Renderer() = default;
bool Renderer::Start(std::string* error) { return impl_->Start(error); }
bool Renderer::Init(std::string* error) { return impl_->Init(error); }
void Renderer::ReleaseFrameStorage() {
  for (FrameDrawList& list : impl_->lists) list = FrameDrawList{};
  impl_->cache = DrawListCache{};
  impl_->drawnValid = false;
}
void Renderer::RedrawNext() { impl_->drawnValid = false; }
bool Renderer::Draw(const World& world, int pixelWidth, int pixelHeight) {
  return impl_->Draw(world, pixelWidth, pixelHeight);
}
const RenderStats& Renderer::stats() const { return impl_->stats; }

}  // namespace spindle
