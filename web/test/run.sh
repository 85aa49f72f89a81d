#!/usr/bin/env bash
# The browser tests: every test file of test/browser/ against the built page
# (SITE, default build/page/site), under node's test runner, in each engine
# named (default: chromium firefox webkit), one engine after the other.
# Fails with the install command when an engine or the node modules are
# missing; lib.mjs finds the browsers and says what an engine cannot do.
#
#   web/test/run.sh [SITE] [chromium|firefox|webkit ...]
set -euo pipefail
web="$(cd "$(dirname "$0")/.." && pwd)"
site="${1:-$web/../build/page/site}"
shift || true
[[ -d "$site" ]] && site="$(cd "$site" && pwd)"
export SUDBINKA_SITE="$site"
engines=("$@")
[[ ${#engines[@]} -gt 0 ]] || engines=(chromium firefox webkit)

missing() {
  echo "FAIL: $1 is not installed; install it with: apt-get install $2" >&2
  exit 1
}
for engine in "${engines[@]}"; do
  case "$engine" in
    chromium | firefox)
      # The keyboard tests: the window on an Xvfb, X key events.
      command -v Xvfb >/dev/null || missing Xvfb xvfb
      command -v xdotool >/dev/null || missing xdotool xdotool ;;&
    chromium) command -v chromium >/dev/null || command -v chromium-browser >/dev/null || missing chromium chromium ;;
    firefox) command -v firefox-esr >/dev/null || missing firefox-esr firefox-esr ;;
    webkit)
      command -v WebKitWebDriver >/dev/null || missing WebKitWebDriver webkit2gtk-driver
      command -v Xvfb >/dev/null || missing Xvfb xvfb ;;
    *) echo "FAIL: no engine called $engine (chromium, firefox, webkit)" >&2; exit 1 ;;
  esac
done
for module in puppeteer-core selenium-webdriver axe-core; do
  if [[ ! -f "$web/node_modules/$module/package.json" ]]; then
    echo "FAIL: $module is missing; install it with: npm ci --prefix web" >&2
    exit 1
  fi
done

cd "$web"
status=0
for engine in "${engines[@]}"; do
  echo "# browser tests in $engine"
  started=$SECONDS
  SUDBINKA_ENGINE="$engine" node --test --test-concurrency=1 test/browser/*.test.mjs || status=1
  echo "# $engine: $((SECONDS - started)) s"
done
exit $status
