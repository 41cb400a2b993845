#!/usr/bin/env bash
# Size and start-up of the browser build, measured in one run:
#   - the gzip size of everything the page downloads (goal: at most 200 KB in all), and how
#     often each file crosses the network on a first visit, the service worker's copy included
#     (goal: once),
#   - the time from navigation to the first drawn frame in headless Chromium, next to a
#     minimal Emscripten WebGL2 page that this script builds with the same compiler and
#     flags (goals: at most 1.3 times the minimal page's on an open line, at most 1.4 times on
#     an emulated Fast 3G line with the CPU 4 times slower; the median of the ratios of a game
#     load to the minimal page's load beside it),
#   - the game's heap while a level is played for a while, read with the board cleared after
#     each round (goal: no growth in a typical round of the later ones; see bench/heap_trend.js).
# Timings are shown as medians with their spread.
#
#   bash bench/web_size_startup.sh [--runs N] [--rounds N] [--no-build] [--memory-only]
#                                  [--baseline DIST]
#
# --runs: page loads of each page for the start-up medians (15, after one of each that is not
# counted); --rounds: rounds of ten swipes for the memory verdict (20); --memory-only: that
# verdict alone; --baseline: another build's dist/ folder (today's, say) whose size and start-up
# are measured beside this one's, its loads in turn with this one's, next to the minimal page
# set up as that build's page was (a drawing buffer of the full device pixel ratio,
# multisampled). SPINDLE_BENCH_LEAK_KB=N leaks N KB of the game's heap a round on purpose, to
# see the verdict fail.
#
# Prints the figures and a verdict per goal; exits non-zero when a goal is missed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MIN="$ROOT/build/web-minimal"
BUILD=1
ARGS=()
while (($# > 0)); do
  case "$1" in
    --no-build) BUILD=0 ;;
    --memory-only) ARGS+=("$1") ;;
    --runs | --rounds | --baseline)
      [[ $# -ge 2 ]] || { echo "$1 needs a number" >&2; exit 2; }
      ARGS+=("$1" "$2")
      shift
      ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

if ((BUILD)); then
  bash "$ROOT/hosts/web/build.sh" >/dev/null
  # The reference: a page that creates a WebGL2 context and clears it every frame, built
  # with the game's compiler, optimisation (link-time, Closure), WebGL and memory settings.
  mkdir -p "$MIN/dist"
  cat >"$MIN/minimal.cpp" <<'CPP'
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>

EM_JS(void, minimal_first_frame, (), { window["minimalFirstFrameAt"] = performance.now(); });
EM_JS(int, minimal_multisampled, (), { return window["minimalMultisampled"] ? 1 : 0; });

static bool g_first = true;

static void Frame() {
  int w = 0, h = 0;
  emscripten_get_canvas_element_size("#canvas", &w, &h);
  glViewport(0, 0, w, h);
  glClearColor(0.05f, 0.07f, 0.13f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (g_first) {
    g_first = false;
    minimal_first_frame();
  }
}

int main() {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = minimal_multisampled() ? EM_TRUE : EM_FALSE;
  attrs.enableExtensionsByDefault = EM_FALSE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context("#canvas", &attrs);
  if (ctx <= 0) return 1;
  emscripten_webgl_make_context_current(ctx);
  emscripten_set_main_loop(Frame, 0, 0);
  return 0;
}
CPP
  cat >"$MIN/dist/index.html" <<'HTML'
<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no">
<link rel="icon" href="data:,"><title>minimal</title>
<style>html,body{margin:0;height:100%;overflow:hidden}#canvas{width:100vw;height:100vh;display:block}</style>
</head><body><canvas id="canvas"></canvas>
<script>
  // The same set-up as the game's page: a full-screen canvas whose drawing buffer is the CSS size
  // times the device pixel ratio, at most twice, multisampled below twice, and whose WebGL2
  // context has the game's attributes; "?as=before" sets it up as the page before that rule
  // (the whole ratio, multisampled), to stand beside that build.
  var canvas = document.getElementById("canvas");
  var before = location.search.indexOf("as=before") >= 0;
  var box = canvas.getBoundingClientRect(), dpr = window.devicePixelRatio || 1;
  var ratio = before ? dpr : Math.min(dpr, 2);
  canvas.width = Math.max(1, Math.round(box.width * ratio));
  canvas.height = Math.max(1, Math.round(box.height * ratio));
  window.minimalMultisampled = before || ratio < 2;
  var Module = { canvas: canvas };
</script>
<script src="minimal.js" async></script></body></html>
HTML
  export EM_CLOSURE_COMPILER="$ROOT/hosts/web/tools/node_modules/.bin/google-closure-compiler"
  emcc -std=c++20 -Os -flto --closure 1 -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 \
    -sINITIAL_MEMORY=16777216 "$MIN/minimal.cpp" -o "$MIN/dist/minimal.js"
fi

source "$ROOT/tests/browser/install.sh"
install_playwright "$ROOT/tests/browser"

exec node "$ROOT/bench/web_size_startup.js" --game "$ROOT/dist" --minimal "$MIN/dist" "${ARGS[@]}"
