#pragma once
// GLSL ES 3.00 sources of the renderer's programs. Colours leave every program with
// premultiplied alpha (glow effects with zero alpha, so they add light). The binary keeps them
// without comments and indentation (render/glsl_text.h).
#include "render/glsl_text.h"

namespace spindle::render::shaders {

inline constexpr char kMeshVertexSource[] = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_m0;
layout(location = 3) in vec4 a_m1;
layout(location = 4) in vec4 a_m2;
layout(location = 5) in vec4 a_m3;
layout(location = 6) in vec3 a_n0;
layout(location = 7) in vec3 a_n1;
layout(location = 8) in vec3 a_n2;
layout(location = 9) in vec4 a_color;
layout(location = 10) in vec4 a_params;
uniform mat4 u_viewProj;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_local;
out vec4 v_color;
out vec4 v_params;
void main() {
  mat4 m = mat4(a_m0, a_m1, a_m2, a_m3);
  vec4 w = m * vec4(a_position, 1.0);
  v_world = w.xyz;
  v_normal = mat3(a_n0, a_n1, a_n2) * a_normal;
  v_local = a_position;
  v_color = a_color;
  v_params = a_params;
  gl_Position = u_viewProj * w;
}
)";

inline constexpr char kMeshFragmentSource[] = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec3 v_local;
in vec4 v_color;
in vec4 v_params;
uniform vec3 u_eye;
uniform vec3 u_light;
uniform float u_time;
uniform vec3 u_forward;
uniform vec2 u_depthRange;
uniform vec3 u_haze;
uniform float u_hazeFrom;
out vec4 o_color;

vec3 hsv(float h, float s, float v) {
  vec3 k = clamp(abs(fract(h + vec3(0.0, 2.0, 1.0) / 3.0) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
  return v * mix(vec3(1.0), k, s);
}

void main() {
  vec3 N = normalize(v_normal);
  if (!gl_FrontFacing) N = -N;
  vec3 V = normalize(u_eye - v_world);
  vec3 L = normalize(u_light);
  vec3 H = normalize(L + V);
  int look = int(v_params.x + 0.5);
  vec3 base = v_color.rgb;
  float shininess = 48.0;
  float specK = 0.55;
  vec3 emissive = vec3(0.0);

  if (look == 3 || look == 4) {  // line clearer stripes, across or along
    float c = look == 3 ? v_local.y : v_local.x;
    float s = abs(fract(c * 3.2 + 0.5) - 0.5);
    base = mix(base, vec3(1.0), smoothstep(0.17, 0.12, s) * 0.9);
  }
  if (look == 5) {  // colour bomb: dark gloss with glowing rainbow studs
    vec3 p = normalize(v_local);
    vec2 g = vec2(atan(p.x, p.z), asin(clamp(p.y, -1.0, 1.0))) * (5.0 / 3.14159265);
    vec2 cell = floor(g);
    float d = length(fract(g) - 0.5);
    float hue = fract(dot(cell, vec2(0.137, 0.291)) + u_time * 0.3 + v_params.y);
    emissive = hsv(hue, 0.8, 1.0) * smoothstep(0.34, 0.2, d) * 1.3;
    shininess = 90.0;
    specK = 1.0;
  }
  if (look == 2) {  // cage: polished metal
    shininess = 70.0;
    specK = 1.1;
  }

  float ndl = max(dot(N, L), 0.0);
  float wrap = max((dot(N, L) + 0.35) / 1.35, 0.0);
  vec3 sky = vec3(0.62, 0.68, 0.92), ground = vec3(0.22, 0.18, 0.26);
  vec3 ambient = mix(ground, sky, N.y * 0.5 + 0.5) * 0.5;
  vec3 fill = vec3(0.35, 0.4, 0.65) * max(dot(N, normalize(vec3(-0.7, -0.2, 0.5))), 0.0) * 0.35;
  vec3 col = base * (ambient + fill + vec3(1.0, 0.97, 0.92) * (0.25 * wrap + 0.7 * ndl));
  float specular = pow(max(dot(N, H), 0.0), shininess) * specK;
  float fres = pow(1.0 - max(dot(N, V), 0.0), 3.0);
  col += vec3(specular) + vec3(0.55, 0.65, 1.0) * fres * 0.3 + emissive;
  // What lies deeper in the scene sinks into the backdrop, so the near side reads first.
  float depth = dot(v_world - u_eye, u_forward);
  float span = max(u_depthRange.y - u_depthRange.x, 1e-3);
  col = mix(col, u_haze, 0.5 * smoothstep(u_hazeFrom, 1.0, (depth - u_depthRange.x) / span));
  // A held sphere glows: brighter all over and a warm rim, above the haze.
  col += (base * 0.45 + vec3(1.0, 0.95, 0.8) * (0.2 + fres * 1.4)) * v_params.z;
  float alpha = v_color.a;
  if (look == 1) {  // ice: a tinted shell, clear in the middle, bright at the rim
    alpha = clamp(v_color.a * 0.45 + fres * 0.75 + specular * 0.6, 0.0, 0.95);
    col = base * 0.7 + vec3(specular * 1.6) + vec3(0.85, 0.95, 1.0) * fres;
  }
  o_color = vec4(col * alpha, alpha);
}
)";

inline constexpr char kBackgroundVertexSource[] = R"(#version 300 es
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

inline constexpr char kBackgroundFragmentSource[] = R"(#version 300 es
precision highp float;
in vec2 v_uv;
uniform vec4 u_color;
uniform vec2 u_aspect;
out vec4 o_color;
void main() {
  vec3 top = u_color.rgb * 1.9 + vec3(0.03, 0.02, 0.08);
  vec3 bottom = u_color.rgb * 0.55;
  vec3 col = mix(bottom, top, smoothstep(0.0, 1.0, v_uv.y));
  vec2 d = (v_uv - vec2(0.5, 0.52)) * u_aspect;
  col += vec3(0.22, 0.2, 0.42) * exp(-dot(d, d) * 5.0);
  vec2 e = v_uv - 0.5;
  col *= 1.0 - dot(e, e) * 0.6;
  o_color = vec4(col, 1.0);
}
)";

inline constexpr char kSpriteVertexSource[] = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_params;
uniform mat4 u_viewProj;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_params;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_params = a_params;
  gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

inline constexpr char kSpriteFragmentSource[] = R"(#version 300 es
precision highp float;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_params;
uniform sampler2D u_font;
out vec4 o_color;
void main() {
  int mode = int(v_params.x + 0.5);
  if (mode == 0) {  // glyph with a dark outline
    float d = texture(u_font, v_uv).r;
    float w = max(fwidth(d) * 0.7, 0.001);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    float edge = smoothstep(0.5 - v_params.y - w, 0.5 - v_params.y + w, d);
    vec3 col = mix(vec3(0.08, 0.05, 0.1), v_color.rgb, fill);
    float a = edge * v_color.a;
    o_color = vec4(col * a, a);
    return;
  }
  float r = length(v_uv);
  float glow;
  if (mode == 1) {
    glow = exp(-r * r * 4.0) - exp(-4.0);
  } else if (mode == 2) {  // four-pointed sparkle
    vec2 a = abs(v_uv);
    glow = max(exp(-a.x * 12.0) * (1.0 - a.y), exp(-a.y * 12.0) * (1.0 - a.x)) + exp(-r * r * 10.0);
  } else {  // expanding ring
    glow = exp(-pow((r - 0.82) * 9.0, 2.0));
  }
  glow = clamp(glow, 0.0, 1.0) * v_color.a * 0.8;
  o_color = vec4(mix(v_color.rgb, vec3(1.0), 0.15 * glow) * glow, 0.0);
}
)";

inline constexpr char kUiVertexSource[] = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_shape;
layout(location = 4) in vec4 a_extra;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_shape;
out vec4 v_extra;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_shape = a_shape;
  v_extra = a_extra;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr char kUiFragmentSource[] = R"(#version 300 es
precision highp float;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shape;
in vec4 v_extra;
uniform sampler2D u_font;
uniform float u_pixel;  // screen pixels to a drawing-buffer pixel: edges are smoothed over one of these
out vec4 o_color;

float roundRect(vec2 p, vec2 hs, float r) {
  vec2 q = abs(p) - hs + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float segment(vec2 p, vec2 a, vec2 b) {  // distance to a line segment
  vec2 pa = p - a, ba = b - a;
  return length(pa - ba * clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0));
}
float box(vec2 p, vec2 hs) {
  vec2 q = abs(p) - hs;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
}
float star5(vec2 p, float r, float rf) {  // a five-pointed star, point up
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
vec4 over(vec4 dst, vec3 rgb, float a) {  // premultiplied "source over"
  return vec4(rgb * a, a) + dst * (1.0 - a);
}

void main() {
  int mode = int(v_shape.x + 0.5);
  vec4 c = v_color;
  if (mode == 0) {  // rounded rectangle, lit from the top, with a soft rim
    float d = roundRect(v_uv, v_shape.yz, v_shape.w);
    float a = clamp(0.5 - d / u_pixel, 0.0, 1.0) * c.a;
    float t = clamp(v_uv.y / max(v_shape.z, 1.0), -1.0, 1.0);
    vec3 col = c.rgb * (1.0 + v_extra.x * 0.5 * t);
    float rim = (1.0 - smoothstep(0.0, 3.0, -d)) * v_extra.y;
    col = mix(col, vec3(1.0), rim * clamp(t + 0.3, 0.0, 1.0));
    col *= 1.0 - rim * clamp(-t, 0.0, 1.0) * 0.5;
    if (v_extra.z > 0.5) {  // full-screen panels: soft coloured lights drifting in the dark
      vec2 p = v_uv / max(v_shape.z, 1.0) / 0.42;
      vec2 id = floor(p);
      float h = fract(sin(dot(id, vec2(12.9898, 78.233))) * 43758.5453);
      vec2 c = id + 0.2 + 0.6 * vec2(fract(h * 7.13), fract(h * 3.71));
      float r = 0.08 + 0.15 * fract(h * 5.3);
      float glow = (1.0 - smoothstep(r * 0.55, r, length(p - c))) * step(0.25, fract(h * 11.7));
      vec3 tint = clamp(abs(fract(h * 2.9 + vec3(0.0, 2.0, 1.0) / 3.0) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
      col = mix(col, mix(col, tint, 0.6), glow * 0.22);
    }
    o_color = vec4(col * a, a);
    return;
  }
  if (mode == 1) {  // blurred shadow of a rounded rectangle
    float d = roundRect(v_uv, v_shape.yz, v_shape.w);
    float a = (1.0 - smoothstep(-v_extra.x, v_extra.x, d)) * c.a;
    o_color = vec4(c.rgb * a, a);
    return;
  }
  if (mode == 2) {  // glyph, optional outline (width in v_extra.x, colour in v_extra.yzw)
    float d = texture(u_font, v_uv).r;
    float w = max(fwidth(d) * 0.7, 0.001);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    float edge = v_extra.x > 0.0 ? smoothstep(0.5 - v_extra.x - w, 0.5 - v_extra.x + w, d) : fill;
    vec3 col = mix(v_extra.yzw, c.rgb, fill);
    float a = edge * c.a;
    o_color = vec4(col * a, a);
    return;
  }
  if (mode == 3) {  // glyph shadow
    float d = texture(u_font, v_uv).r;
    float a = smoothstep(0.5 - v_extra.x, 0.5 + v_extra.x * 0.3, d) * c.a;
    o_color = vec4(c.rgb * a, a);
    return;
  }
  // Symbols on a −1..1 square.
  vec2 p = v_uv;
  float px = 2.0 * u_pixel / max(v_shape.y * 2.0, 1.0);  // one drawing-buffer pixel in symbol units
  vec4 outc = vec4(0.0);
  if (mode == 4) {  // ball
    float d = length(p) - 0.9;
    float a = clamp(0.5 - d / px, 0.0, 1.0);
    vec3 n = vec3(p / 0.9, sqrt(max(0.0, 1.0 - dot(p, p) / 0.81)));
    float light = 0.45 + 0.6 * max(dot(n, normalize(vec3(-0.4, 0.6, 0.7))), 0.0);
    float specular = pow(max(dot(n, normalize(vec3(-0.3, 0.5, 1.0))), 0.0), 30.0);
    vec3 col = c.rgb * light + vec3(specular * 0.8);
    outc = over(outc, vec3(0.0), clamp(0.5 - (length(p + vec2(0.0, 0.06)) - 0.95) / (px * 3.0), 0.0, 1.0) * 0.35);
    outc = over(outc, col, a);
  } else if (mode == 5) {  // star
    float d = star5(p + vec2(0.0, 0.06), 0.95, 0.45);
    float rim = clamp(0.5 - (d - max(0.045, 2.0 * px)) / px, 0.0, 1.0);
    float a = clamp(0.5 - d / px, 0.0, 1.0);
    outc = over(outc, vec3(0.5, 0.3, 0.05) * 0.8, rim);
    outc = over(outc, c.rgb * (1.05 + 0.25 * p.y), a);
  } else if (mode == 6) {  // padlock
    float body = roundRect(p - vec2(0.0, -0.3), vec2(0.62, 0.5), 0.14);
    float shackle = abs(length(p - vec2(0.0, 0.2)) - 0.36) - 0.11;
    shackle = max(shackle, -(p.y - 0.2));
    float hole = min(length(p - vec2(0.0, -0.22)) - 0.12, box(p - vec2(0.0, -0.42), vec2(0.05, 0.18)));
    float outline = min(body, shackle) - 0.07;
    outc = over(outc, vec3(0.1, 0.1, 0.14), clamp(0.5 - outline / px, 0.0, 1.0));
    outc = over(outc, c.rgb * 0.9, clamp(0.5 - shackle / px, 0.0, 1.0));
    outc = over(outc, c.rgb * (1.0 + 0.2 * p.y), clamp(0.5 - body / px, 0.0, 1.0));
    outc = over(outc, vec3(0.12, 0.12, 0.16), clamp(0.5 - hole / px, 0.0, 1.0));
  } else if (mode == 7) {  // ice ball
    float d = length(p) - 0.88;
    float a = clamp(0.5 - d / px, 0.0, 1.0);
    float rim = smoothstep(0.55, 0.88, length(p));
    float shine = smoothstep(0.12, 0.0, abs(length(p - vec2(-0.18, 0.18)) - 0.5)) * step(0.0, -p.x + p.y);
    outc = over(outc, c.rgb * (0.55 + 0.45 * rim) + vec3(shine * 0.7), a * (0.45 + 0.55 * rim));
  } else if (mode == 8) {  // trap: a barred cage
    float ring = abs(length(p) - 0.8) - 0.09;
    float bars = abs(fract(p.x * 1.6 + 0.5) - 0.5) / 1.6 - 0.05;
    bars = max(bars, length(p) - 0.8);
    float belt = max(abs(p.y) - 0.06, length(p) - 0.8);
    float d = min(min(ring, bars), belt);
    outc = over(outc, vec3(0.08, 0.08, 0.1), clamp(0.5 - (length(p) - 0.8) / px, 0.0, 1.0) * 0.45);
    outc = over(outc, c.rgb * (1.0 + 0.3 * p.y), clamp(0.5 - d / px, 0.0, 1.0));
  } else if (mode == 9) {  // a pointing hand, its fingertip at (0, 0.86)
    float finger = segment(p, vec2(0.0, 0.12), vec2(0.0, 0.7)) - 0.16;
    float palm = roundRect(p - vec2(0.14, -0.4), vec2(0.36, 0.36), 0.2);
    float knuckles = min(length(p - vec2(0.29, -0.02)) - 0.14, length(p - vec2(0.47, -0.12)) - 0.12);
    float thumb = segment(p, vec2(-0.18, -0.36), vec2(-0.4, -0.1)) - 0.12;
    float d = min(min(finger, palm), min(knuckles, thumb));
    outc = over(outc, vec3(0.0), clamp(0.5 - (d - 0.02) / (px * 6.0), 0.0, 1.0) * 0.35);
    outc = over(outc, vec3(0.12, 0.1, 0.16), clamp(0.5 - (d - 0.06) / px, 0.0, 1.0));
    outc = over(outc, c.rgb * (1.0 + 0.15 * p.y), clamp(0.5 - d / px, 0.0, 1.0));
  } else if (mode == 10) {  // a soft dot: where a finger has just been
    float r = length(p);
    outc = vec4(c.rgb, 1.0) * (1.0 - smoothstep(0.35, 1.0, r));
  } else if (mode == 11) {  // cube, seen from above a corner: a lit top and two shaded sides
    vec2 q = abs(p.yx);
    q -= 2.0 * min(dot(vec2(-0.866, 0.5), q), 0.0) * vec2(-0.866, 0.5);
    q -= vec2(clamp(q.x, -0.45, 0.45), 0.78);
    float d = length(q) * sign(q.y);
    float shade = p.y > 0.577 * abs(p.x) ? 1.2 : p.x < 0.0 ? 0.85 : 0.6;
    outc = over(outc, c.rgb * shade, clamp(0.5 - d / px, 0.0, 1.0));
  } else if (mode == 12) {  // octahedron: a diamond lit on its upper left
    float d = (abs(p.x) / 0.62 + abs(p.y) / 0.92 - 1.0) * 0.52;
    float shade = (p.x < 0.0 ? 1.15 : 0.75) * (p.y > 0.0 ? 1.05 : 0.8);
    outc = over(outc, c.rgb * shade, clamp(0.5 - d / px, 0.0, 1.0));
  } else if (mode == 13) {  // cone: point up on a round base
    float side = max(dot(vec2(abs(p.x), p.y), vec2(0.915, 0.403)) - 0.36, -p.y - 0.6);
    float base = length((p - vec2(0.0, -0.6)) / vec2(0.7, 0.22)) - 1.0;
    float d = min(side, base * 0.22);
    outc = over(outc, c.rgb * (1.05 - 0.45 * p.x), clamp(0.5 - d / px, 0.0, 1.0));
  } else if (mode == 14) {  // torus, seen from a little above
    vec2 e = p * vec2(1.0, 1.5);
    float d = (abs(length(e) - 0.62) - 0.28) / 1.25;
    outc = over(outc, c.rgb * (0.8 + 0.45 * e.y - 0.2 * e.x), clamp(0.5 - d / px, 0.0, 1.0));
  } else if (mode == 15) {  // colour bomb: a dark ball with glowing rainbow studs
    float d = length(p) - 0.9;
    vec3 n = vec3(p / 0.9, sqrt(max(0.0, 1.0 - dot(p, p) / 0.81)));
    vec3 col = c.rgb * (0.5 + 0.6 * max(dot(n, vec3(-0.4, 0.6, 0.7)), 0.0));
    col += vec3(pow(max(dot(n, vec3(-0.27, 0.45, 0.85)), 0.0), 30.0) * 0.8);
    vec2 g = p * 2.6 + 0.5;
    float h = fract(dot(floor(g), vec2(0.137, 0.291)) * 3.7);
    vec3 hue = clamp(abs(fract(h + vec3(0.0, 2.0, 1.0) / 3.0) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    col = mix(col, hue, smoothstep(0.32, 0.2, length(fract(g) - 0.5)) * step(length(p), 0.8));
    outc = over(outc, col, clamp(0.5 - d / px, 0.0, 1.0));
  }
  o_color = outc * c.a;
}
)";

// What the program keeps of them.
inline constexpr auto kMeshVertex = MinifyGlsl(kMeshVertexSource);
inline constexpr auto kMeshFragment = MinifyGlsl(kMeshFragmentSource);
inline constexpr auto kBackgroundVertex = MinifyGlsl(kBackgroundVertexSource);
inline constexpr auto kBackgroundFragment = MinifyGlsl(kBackgroundFragmentSource);
inline constexpr auto kSpriteVertex = MinifyGlsl(kSpriteVertexSource);
inline constexpr auto kSpriteFragment = MinifyGlsl(kSpriteFragmentSource);
inline constexpr auto kUiVertex = MinifyGlsl(kUiVertexSource);
inline constexpr auto kUiFragment = MinifyGlsl(kUiFragmentSource);

}  // namespace spindle::render::shaders
