#!/usr/bin/env bash
# The manual page must format without a single groff warning, so that
# `man sudbinka` reads as written.
#
#   tools/check_manual.sh man/sudbinka.6
set -euo pipefail

page=${1:?usage: $0 PAGE}
if ! command -v groff >/dev/null; then
  echo "check_manual: groff is not installed (apt-get install groff-base), the page is not checked"
  exit 77
fi
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "$warnings"
  echo "check_manual: $page formats with warnings" >&2
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION KEYS ENVIRONMENT "EXIT STATUS" NOTES; do
  grep -Eq "^\.SH \"?$section\"?$" "$page" || { echo "check_manual: no $section section" >&2; exit 1; }
done
echo "check_manual: $page is fine"
