#!/usr/bin/env bash
# The manual page must format without a single groff warning, so that
# `man sudbinka` reads as written, have every section a reader looks for,
# and, given the program's version, name that version in its title line.
#
#   tools/check_manual.sh man/sudbinka.6 [VERSION]
set -euo pipefail

page=${1:?usage: $0 PAGE [VERSION]}
version=${2:-}
if ! command -v groff >/dev/null; then
  echo "check_manual: FAIL: groff is not installed; run: apt-get install groff-base" >&2
  exit 1
fi
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "$warnings"
  echo "check_manual: $page formats with warnings" >&2
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS ENVIRONMENT "EXIT STATUS" NOTES; do
  grep -Eq "^\.SH \"?$section\"?$" "$page" || { echo "check_manual: no $section section" >&2; exit 1; }
done
if [ -n "$version" ]; then
  grep -Eq "^\.TH .* \"Sudbinka ${version//./\\.}\" " "$page" ||
    { echo "check_manual: the title line does not name Sudbinka $version" >&2; exit 1; }
fi
echo "check_manual: $page is fine"
