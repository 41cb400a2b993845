#!/usr/bin/env bash
# The browser tests, as `./spindle test` runs them: builds the web version into dist/ and the
# native headless driver (the debug preset's, which the page's game is compared with), installs
# playwright-core from npm (once), and drives Debian's Chromium in a phone viewport.
# The last line of the output is "N passed, N failed"; the exit status is non-zero on failure.
#
#   tests/browser/run.sh [--no-build] [--filter TEXT]
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD=1
ARGS=()
while (($# > 0)); do
  case "$1" in
    --no-build) BUILD=0 ;;
    --filter)
      [[ $# -ge 2 ]] || { echo "browser tests: --filter needs a text" >&2; exit 2; }
      ARGS+=(--filter "$2")
      shift
      ;;
    *) echo "browser tests: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

fail() {
  echo "browser tests: $*" >&2
  echo "0 passed, 1 failed"
  exit 1
}

command -v node >/dev/null 2>&1 || fail "node is missing (apt-get install nodejs)"
command -v npm >/dev/null 2>&1 || fail "npm is missing (apt-get install npm)"
if [[ -z "${SPINDLE_CHROMIUM:-}" ]] && ! command -v chromium >/dev/null 2>&1; then
  fail "chromium is missing (apt-get install chromium), or name one with SPINDLE_CHROMIUM"
fi

DRIVER="$ROOT/build/debug/spindle_driver"
if ((BUILD)); then
  bash "$ROOT/hosts/web/build.sh" >/dev/null || fail "the web build failed"
  log="$(mktemp)"
  if ! (cd "$ROOT" && cmake --preset debug && cmake --build --preset debug -j 4 --target spindle_driver) \
    </dev/null >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    fail "the native driver's build failed"
  fi
  rm -f "$log"
fi
[[ -f "$ROOT/dist/index.html" && -f "$ROOT/dist/spindle.wasm" ]] || fail "no web build in dist/ (run ./spindle web)"
[[ -x "$DRIVER" ]] || fail "no native driver at $DRIVER (./spindle driver builds it)"

# playwright-core alone: it never downloads a browser.
source "$HERE/install.sh"
install_playwright "$HERE" || fail "npm could not install playwright-core"

exec node "$HERE/run_tests.js" --dist "$ROOT/dist" --driver "$DRIVER" "${ARGS[@]}"
