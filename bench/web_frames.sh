#!/usr/bin/env bash
# What the page's frames cost a phone (headless Chromium, 390 × 844 CSS pixels at device
# scale 3, SwiftShader WebGL2), for the game and, side by side in the same run, another build:
#   - the frames drawn a second on screens where nothing moves (home, level list, pause panel;
#     goal: at most 1),
#   - the drawing buffer's pixels per CSS pixel (goal: at most 2) and its multisampling,
#   - the triangles of a drawn frame of play, and of every level as the page plays it in real
#     time from a fixed seed: the most of its start (the board dealt and falling in, first-time
#     cards tapped away), of its board at rest and of a turn that clears, cascades and refills
#     included (goal: under 60,000),
#   - the page's script time a frame while level 1 is played by touch with the CPU 6× slower
#     (a swipe that makes a line, then its turn to rest; goal: 99 % of them within 16.7 ms).
#
#   bash bench/web_frames.sh [--baseline DIST] [--turns N] [--levels N] [--no-build]
#
# --baseline: another build's dist/ folder (today's, say), measured the same way after this one.
# --levels: only the first N levels (a quick look); all of them by default.
# Prints the figures side by side and a verdict per goal (for this build); exits non-zero when
# a goal is missed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD=1
ARGS=()
while (($# > 0)); do
  case "$1" in
    --no-build) BUILD=0 ;;
    --baseline | --turns | --levels)
      [[ $# -ge 2 ]] || { echo "$1 needs a value" >&2; exit 2; }
      ARGS+=("$1" "$2")
      shift
      ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
if ((BUILD)); then bash "$ROOT/hosts/web/build.sh" >/dev/null; fi

source "$ROOT/tests/browser/install.sh"
install_playwright "$ROOT/tests/browser"

exec node "$ROOT/bench/web_frames.js" --game "$ROOT/dist" "${ARGS[@]}"
