#pragma once
// The one place GL comes in. OpenGL ES 3.0 only, so the same code runs on WebGL2:
// Emscripten ships the same header.
#include <GLES3/gl3.h>
