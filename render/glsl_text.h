#pragma once
// Shader sources as the program carries them: written with comments and indentation, kept
// without them. MinifyGlsl runs while compiling, so only the short form is in the binary (the
// browser version downloads it).
#include <cstddef>

namespace spindle::render {

template <size_t N>
struct GlslText {
  char text[N] = {};
  size_t size = 0;
  constexpr const char* c_str() const { return text; }
};

namespace detail {

constexpr bool IsGlslWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}
constexpr bool IsGlslSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
/// Punctuation that never joins a neighbour into another token.
constexpr bool IsGlslSeparator(char c) {
  return c == '(' || c == ')' || c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ';';
}

}  // namespace detail

/// The source without comments and with a space only where two tokens would otherwise run
/// together (two words or numbers, or two operator characters such as "- -"). A line that
/// starts with '#' (a preprocessor line) is kept whole on a line of its own.
template <size_t N>
constexpr GlslText<N> MinifyGlsl(const char (&source)[N]) {
  using detail::IsGlslSeparator;
  using detail::IsGlslSpace;
  using detail::IsGlslWordChar;
  GlslText<N> out;
  const size_t length = N - 1;
  bool pendingSpace = false;
  bool lineStart = true;
  auto put = [&](char c) { out.text[out.size++] = c; };
  for (size_t i = 0; i < length;) {
    const char c = source[i];
    if (c == '/' && i + 1 < length && source[i + 1] == '/') {  // a comment to the line's end
      while (i < length && source[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < length && source[i + 1] == '*') {
      i += 2;
      while (i + 1 < length && !(source[i] == '*' && source[i + 1] == '/')) ++i;
      i += 2;
      pendingSpace = true;
      continue;
    }
    if (IsGlslSpace(c)) {
      if (c == '\n') lineStart = true;
      pendingSpace = true;
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {
      if (out.size > 0 && out.text[out.size - 1] != '\n') put('\n');
      while (i < length && source[i] != '\n') put(source[i++]);
      put('\n');
      pendingSpace = false;
      continue;
    }
    if (pendingSpace && out.size > 0) {
      const char before = out.text[out.size - 1];
      const bool words = IsGlslWordChar(before) && IsGlslWordChar(c);
      const bool operators = !IsGlslWordChar(before) && !IsGlslWordChar(c) && !IsGlslSeparator(before) &&
                             !IsGlslSeparator(c) && before != '\n';
      if (words || operators) put(' ');
    }
    pendingSpace = false;
    lineStart = false;
    put(c);
    ++i;
  }
  out.text[out.size] = '\0';
  return out;
}

}  // namespace spindle::render
