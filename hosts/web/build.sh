#!/usr/bin/env bash
# Builds the browser version into dist/: index.html (with the page's script, page.js, inside),
# spindle.js and spindle.wasm (with the level file and the font atlas inside), the web app
# manifest with its icons, the service worker sw.js, and a .br and a .gz copy of each text and
# code file.
#
#   hosts/web/build.sh [--debug] [--out DIR]
#
# Needs Debian's emscripten (and the native toolchain, which bakes the font atlas).
# Progress goes to stderr; the last line on stdout is the dist folder.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$ROOT/build/web"
OUT="$ROOT/dist"
TYPE=MinSizeRel
JOBS="$(nproc 2>/dev/null || echo 2)"

while (($# > 0)); do
  case "$1" in
    --debug) TYPE=Debug; BUILD="$ROOT/build/web-debug" ;;
    --out)
      [[ $# -ge 2 ]] || { echo "web build: --out needs a folder" >&2; exit 2; }
      OUT="$(mkdir -p "$2" && cd "$2" && pwd)"
      shift
      ;;
    -h | --help) sed -n 2,8p "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web build: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

say() { printf 'web build: %s\n' "$*" >&2; }

# Debian's emscripten runs its tools under the system node and finds its modules here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

for tool in emcc emcmake cmake ninja c++ wasm-opt; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    say "missing $tool; install the build tools with:"
    echo "sudo apt-get install -y --no-install-recommends emscripten cmake ninja-build build-essential" >&2
    exit 1
  fi
done

# The JavaScript optimiser of the link (--closure 1), from npm, pinned to the version this
# Emscripten was made with. Reinstalled when the lock file changes.
TOOLS_JS="$ROOT/hosts/web/tools"
if [[ "$TYPE" != Debug ]]; then
  STAMP="$TOOLS_JS/node_modules/.spindle-lock"
  if [[ ! -f "$STAMP" ]] || ! cmp -s "$TOOLS_JS/package-lock.json" "$STAMP"; then
    command -v npm >/dev/null 2>&1 || { say "npm is missing (apt-get install npm)"; exit 1; }
    say "installing the JavaScript optimiser (npm)"
    (cd "$TOOLS_JS" && npm ci --no-audit --no-fund --loglevel=error >&2) || { say "npm could not install it"; exit 1; }
    cp "$TOOLS_JS/package-lock.json" "$STAMP"
  fi
  export EM_CLOSURE_COMPILER="$TOOLS_JS/node_modules/.bin/google-closure-compiler"
fi

# Header-only libraries, copied so that the system include directory (whose C library
# headers are not Emscripten's) stays out of the web build.
INC="$BUILD/include"
copy_headers() {
  local src dst
  mkdir -p "$INC/stb"
  for src in /usr/include/nlohmann /usr/include/glm; do
    [[ -d "$src" ]] || { say "missing $src (packages nlohmann-json3-dev, libglm-dev)"; exit 1; }
    dst="$INC/$(basename "$src")"
    if [[ ! -d "$dst" || "$src" -nt "$dst" ]]; then
      rm -rf "$dst"
      cp -r "$src" "$dst"
    fi
  done
  [[ -f /usr/include/stb/stb_truetype.h ]] || { say "missing stb headers (package libstb-dev)"; exit 1; }
  cp -u /usr/include/stb/*.h "$INC/stb/"
}
copy_headers

# The font atlas is baked natively once and shipped instead of the font (a fraction of its size).
TOOLS="$ROOT/build/web-tools"
STAGE="$BUILD/assets"
say "baking the font atlas"
cmake -S "$ROOT" -B "$TOOLS" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPINDLE_TESTS=OFF >"$TOOLS.log" 2>&1 ||
  { cat "$TOOLS.log" >&2; say "native configure failed"; exit 1; }
HAVE_BAKER=0
if grep -q '^spindle_font_bake:' <(cmake --build "$TOOLS" --target help 2>/dev/null); then
  cmake --build "$TOOLS" -j "$JOBS" --target spindle_font_bake >"$TOOLS.log" 2>&1 ||
    { cat "$TOOLS.log" >&2; say "building the font baker failed"; exit 1; }
  HAVE_BAKER=1
fi
# The level check, run on the level file the page carries (below); without it the page deals
# the file's start boards at every start, as it does for a file with faults.
HAVE_CHECK=1
cmake --build "$TOOLS" -j "$JOBS" --target spindle_levels >"$TOOLS.log" 2>&1 ||
  { cat "$TOOLS.log" >&2; say "building the level check failed: the level file goes in unchecked"; HAVE_CHECK=0; }
# Staged files keep their times unless their content changed, so an unchanged build links nothing.
NEW="$BUILD/assets.new"
rm -rf "$NEW"
mkdir -p "$NEW" "$STAGE"
cp "$ROOT"/assets/* "$NEW/"
# The level file goes into the code without the whitespace between its tokens (the text inside
# its strings and every number as written are kept).
node -e 'const fs = require("fs"), f = process.argv[1], t = fs.readFileSync(f, "utf8");
  fs.writeFileSync(f, t.replace(/"(?:[^"\\]|\\.)*"|[ \t\n\r]+/g, (m) => (m[0] === "\"" ? m : "")));' \
  "$NEW/LevelsData.json" || { say "shrinking the level file failed"; exit 1; }
# Checked here as `./spindle levels check` checks it, its start boards dealt by the rules: a file
# without a fault is marked so in the page, which then does not deal them again at every start
# (forty levels' deals took 6 ms of the page's start in headless Chromium, more on a phone). A
# file with faults is still built in, and the page deals its start boards and logs what it finds.
LEVELS_CHECKED=OFF
if ((HAVE_CHECK)); then
  if "$TOOLS/spindle_levels" check "$NEW/LevelsData.json" >"$BUILD/levels_check.log" 2>&1; then
    LEVELS_CHECKED=ON
  else
    cat "$BUILD/levels_check.log" >&2
    say "the level file has faults: the page deals its start boards at every start and logs them"
  fi
fi
if ((HAVE_BAKER)); then
  FONT="$(find /usr/share/fonts -name DejaVuSans-Bold.ttf 2>/dev/null | head -n 1)"
  [[ -n "$FONT" ]] || { say "missing DejaVuSans-Bold.ttf (package fonts-dejavu-core)"; exit 1; }
  "$TOOLS/render/spindle_font_bake" "$FONT" "$NEW/font_atlas.bin" >&2
else
  say "no renderer yet: the page will only clear the screen"
fi
for f in "$STAGE"/*; do
  [[ -e "$f" && ! -e "$NEW/$(basename "$f")" ]] && rm -f "$f"
done
for f in "$NEW"/*; do
  cmp -s "$f" "$STAGE/$(basename "$f")" || cp "$f" "$STAGE/"
done
rm -rf "$NEW"

say "compiling ($TYPE)"
emcmake cmake -S "$ROOT/hosts/web" -B "$BUILD/cmake" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" \
  -DSPINDLE_WEB_INCLUDE="$INC" -DSPINDLE_WEB_ASSETS="$STAGE" -DSPINDLE_WEB_LEVELS_CHECKED="$LEVELS_CHECKED" \
  >"$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log" >&2; say "configure failed"; exit 1; }
# The packaged assets are an input the build cannot see: relink whenever they change.
if [[ -f "$BUILD/cmake/spindle.wasm" ]] && [[ -n "$(find "$STAGE" -newer "$BUILD/cmake/spindle.wasm" -print -quit)" ]]; then
  rm -f "$BUILD/cmake/spindle.js"
fi
cmake --build "$BUILD/cmake" -j "$JOBS" >&2

mkdir -p "$OUT"
rm -f "$OUT"/spindle.* "$OUT"/index.html* "$OUT"/page.js* "$OUT"/sw.js* "$OUT"/manifest.webmanifest* "$OUT"/icon-*.png
cp "$BUILD/cmake/spindle.js" "$BUILD/cmake/spindle.wasm" "$OUT/"
# One more pass of the code optimiser over the linked code finds what the link's own passes
# left (0.7 KB); it changes no import or export the runtime names. It inlines every function of
# up to four instructions where it is called, not only those of two (1.5 KB).
if [[ "$TYPE" != Debug ]]; then
  FEATURES=(--enable-exception-handling --enable-bulk-memory --enable-sign-ext --enable-mutable-globals
    --enable-nontrapping-float-to-int)
  wasm-opt -Oz --always-inline-max-function-size 4 "${FEATURES[@]}" "$OUT/spindle.wasm" -o "$OUT/spindle.wasm" ||
    { say "wasm-opt failed"; exit 1; }
  # The same functions in an order that compresses better, alike ones side by side (8 KB); the
  # module it writes is checked whole by the optimiser's reader before it is shipped.
  node "$ROOT/hosts/web/order_functions.js" "$OUT/spindle.wasm" || { say "ordering the functions failed"; exit 1; }
  wasm-opt "${FEATURES[@]}" "$OUT/spindle.wasm" -o /dev/null || { say "the reordered code does not validate"; exit 1; }
fi
cp "$ROOT"/hosts/web/page/{index.html,page.js,sw.js,manifest.webmanifest} "$OUT/"
# The page's own scripts are shrunk as the runtime is, in a release build (names kept), with no
# stand-ins for newer library calls: the page runs only where WebGL2 does, which has them all.
if [[ "$TYPE" != Debug ]]; then
  # index.html without its comments and indentation, its style without the spaces around the
  # punctuation (the build fills in data-wasm-bytes next).
  node -e 'const fs = require("fs"), f = process.argv[1];
    fs.writeFileSync(f, fs.readFileSync(f, "utf8").replace(/<!--[\s\S]*?-->|\/\*[\s\S]*?\*\//g, "").replace(/\n\s*/g, "\n")
      .replace(/<style>([\s\S]*?)<\/style>/, (m, css) => `<style>${css.replace(/\s*([:;{},])\s*/g, "$1").replace(/;}/g, "}").trim()}</style>`));' \
    "$OUT/index.html" || { say "shrinking index.html failed"; exit 1; }
  for js in page.js sw.js; do
    "$EM_CLOSURE_COMPILER" --compilation_level SIMPLE --language_out ECMASCRIPT_2017 --rewrite_polyfills=false \
      --js "$ROOT/hosts/web/page/$js" --js_output_file "$OUT/$js" || { say "shrinking $js failed"; exit 1; }
  done
fi
# page.js into index.html, icons, the service worker's file list, precompressed copies (.br, .gz).
node "$ROOT/hosts/web/dist.js" "$OUT"
say "done: $(du -ch "$OUT"/* | tail -n 1 | cut -f1) in $OUT"
echo "$OUT"
