// Shader sources shortened while compiling: comments and indentation go, tokens stay apart,
// preprocessor lines keep their own lines, and every program of the renderer still reads the
// same once both forms are cut into tokens.
#include "render/glsl_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/shaders.h"

namespace spindle::render {
namespace {

// GLSL tokens, roughly: words and numbers, and single other characters; comments dropped.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (s.compare(i, 2, "//") == 0) {
      i = s.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (detail::IsGlslWordChar(c)) {
      size_t j = i;
      while (j < s.size() && detail::IsGlslWordChar(s[j])) ++j;
      out.push_back(s.substr(i, j - i));
      i = j;
    } else {
      out.push_back(std::string(1, c));
      ++i;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string written, kept;
};

TEST(GlslText, DropsCommentsAndSpacesButKeepsTokensApart) {
  static constexpr auto kVersion = MinifyGlsl("#version 300 es\nprecision highp float;  // the default\n");
  static constexpr auto kSpaces = MinifyGlsl("  vec3 a = vec3( 1.0 , 2.0 ,3.0 ) ;\n\tfloat b = a.x * 2.;");
  static constexpr auto kOperators = MinifyGlsl("x = a - -b + +c; y = a - b; z = a / *p; w = a < = b;");
  static constexpr auto kBlock = MinifyGlsl("out /* unused */ vec4 c;/* end */");
  static constexpr auto kDirective = MinifyGlsl("float a;\n  #define TWO 2.0\nfloat b = TWO;");
  const Case cases[] = {
      {"version line", kVersion.c_str(), "#version 300 es\nprecision highp float;"},
      {"spaces", kSpaces.c_str(), "vec3 a=vec3(1.0,2.0,3.0);float b=a.x*2.;"},
      {"operator pairs", kOperators.c_str(), "x=a- -b+ +c;y=a-b;z=a/ *p;w=a< =b;"},
      {"block comments", kBlock.c_str(), "out vec4 c;"},
      {"preprocessor line", kDirective.c_str(), "float a;\n#define TWO 2.0\nfloat b=TWO;"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.kept) << c.name;
  EXPECT_EQ(kSpaces.size, std::string(kSpaces.c_str()).size());
}

TEST(GlslText, TheRenderersProgramsKeepEveryToken) {
  const struct {
    const char *written, *kept;
    size_t keptSize;
  } programs[] = {
      {shaders::kMeshVertexSource, shaders::kMeshVertex.c_str(), shaders::kMeshVertex.size},
      {shaders::kMeshFragmentSource, shaders::kMeshFragment.c_str(), shaders::kMeshFragment.size},
      {shaders::kBackgroundVertexSource, shaders::kBackgroundVertex.c_str(), shaders::kBackgroundVertex.size},
      {shaders::kBackgroundFragmentSource, shaders::kBackgroundFragment.c_str(),
       shaders::kBackgroundFragment.size},
      {shaders::kSpriteVertexSource, shaders::kSpriteVertex.c_str(), shaders::kSpriteVertex.size},
      {shaders::kSpriteFragmentSource, shaders::kSpriteFragment.c_str(), shaders::kSpriteFragment.size},
      {shaders::kUiVertexSource, shaders::kUiVertex.c_str(), shaders::kUiVertex.size},
      {shaders::kUiFragmentSource, shaders::kUiFragment.c_str(), shaders::kUiFragment.size}};
  for (const auto& p : programs) {
    const std::string written = p.written, kept = p.kept;
    EXPECT_EQ(kept.size(), p.keptSize);
    EXPECT_EQ(kept.rfind("#version 300 es\n", 0), 0u) << kept.substr(0, 40);
    EXPECT_EQ(Tokens(kept), Tokens(written)) << written.substr(0, 60);
    EXPECT_LT(kept.size(), written.size() * 9 / 10) << written.substr(0, 60);
  }
}

}  // namespace
}  // namespace spindle::render
