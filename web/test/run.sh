#!/usr/bin/env bash
# The browser tests: the built page (SITE, default build/page/site) in
# Debian's chromium through playwright-core, under node's test runner. Fails
# with the install command when chromium or the node modules are missing.
set -euo pipefail
web="$(cd "$(dirname "$0")/.." && pwd)"
site="${1:-$web/../build/page/site}"
[[ -d "$site" ]] && site="$(cd "$site" && pwd)"
export SUDBINKA_SITE="$site"

if ! command -v chromium >/dev/null && ! command -v chromium-browser >/dev/null; then
  echo "FAIL: chromium is not installed; install it with: apt-get install chromium" >&2
  exit 1
fi
if [[ ! -f "$web/node_modules/playwright-core/package.json" ]]; then
  echo "FAIL: playwright-core is missing; install it with: npm ci --prefix web" >&2
  exit 1
fi
cd "$web"
exec node --test --test-concurrency=1 test/browser/
