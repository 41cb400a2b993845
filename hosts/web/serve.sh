#!/usr/bin/env bash
# Builds the browser version (if anything changed) and serves dist/ over HTTP:
#
#   hosts/web/serve.sh [ADDRESS] [--host ADDRESS] [--port N]
#
# http://127.0.0.1:8080/ by default, loopback only; an address such as 0.0.0.0 lets a phone
# on the same network open the game.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ARGS=()
while (($# > 0)); do
  case "$1" in
    --host | --port)
      [[ $# -ge 2 ]] || { echo "serve: $1 needs a value" >&2; exit 2; }
      ARGS+=("$1" "$2")
      shift
      ;;
    -h | --help) sed -n 2,7p "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "serve: unknown option $1" >&2; exit 2 ;;
    *) ARGS+=(--host "$1") ;;
  esac
  shift
done

command -v node >/dev/null 2>&1 || { echo "serve: node is missing (apt-get install nodejs)" >&2; exit 1; }
bash "$ROOT/hosts/web/build.sh" >/dev/null
exec node "$ROOT/hosts/web/serve.js" --dir "$ROOT/dist" "${ARGS[@]}"
