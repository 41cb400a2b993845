#!/usr/bin/env bash
# ./spindle screenshot --out FILE.png [--commands FILE] [--size WxH] [--seed N] [--levels FILE]
#
# Renders one frame of the game to a PNG with SDL's offscreen video driver (no display
# needed): the commands file holds driver commands, one JSON object a line, applied in order
# before the frame. Builds the release preset first; build output goes to stderr.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# The launcher runs us from the repository root; relative paths are the caller's.
CALLER="${OLDPWD:-$PWD}"
[[ -d "$CALLER" ]] || CALLER="$PWD"

args=()
while (($# > 0)); do
  case "$1" in
    --out | --commands | --levels)
      [[ $# -ge 2 ]] || { echo "screenshot: $1 needs a value" >&2; exit 2; }
      path="$2"
      [[ "$path" == /* ]] || path="$CALLER/$path"
      args+=("$1" "$path")
      shift 2
      ;;
    -h | --help) sed -n 2,6p "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) args+=("$1"); shift ;;
  esac
done

JOBS="$(nproc 2>/dev/null || echo 2)"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
cd "$ROOT"
if ! { cmake --preset release && cmake --build --preset release -j "$JOBS" --target spindle_screenshot; } \
  </dev/null >"$log" 2>&1; then
  cat "$log" >&2
  echo "screenshot: build failed" >&2
  exit 1
fi
export SDL_VIDEODRIVER=offscreen
exec build/release/hosts/desktop/spindle_screenshot "${args[@]}"
