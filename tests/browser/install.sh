# Sourced by the browser tests and the scripts that drive the page: installs npm's playwright-core
# into tests/browser (once, and again when its lock file changes). It never downloads a browser.
#
#   install_playwright DIR   # DIR: tests/browser; npm's complaints go to stderr, non-zero on failure
install_playwright() {
  local dir="$1" stamp="$1/node_modules/.spindle-lock"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >&2) || return 1
    cp "$dir/package-lock.json" "$stamp"
  fi
}
