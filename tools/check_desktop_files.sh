#!/usr/bin/env bash
# Validates what desktops and software centres find the program by in an
# installed tree, as Debian's tools read it: every desktop entry under
# ROOT/usr/share/applications with desktop-file-validate, and the AppStream
# metainfo under ROOT/usr/share/metainfo, with the desktop entry and icons
# it names, with `appstreamcli validate-tree` (offline, so the links in it
# are not followed). Neither may report an error or a warning; AppStream's
# pedantic remarks and desktop-file-validate's hints are shown.
#
#   tools/check_desktop_files.sh ROOT
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 ROOT" >&2
  exit 2
fi
root=$1
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
  command -v "${tool%%:*}" >/dev/null || {
    echo "check_desktop_files: ${tool%%:*} is not installed; run: apt-get install ${tool#*:}" >&2
    exit 1
  }
done

failures=0
fail() {
  echo "check_desktop_files: $*" >&2
  failures=$((failures + 1))
}

shopt -s nullglob
entries=("$root"/usr/share/applications/*.desktop)
metainfos=("$root"/usr/share/metainfo/*.metainfo.xml)
[ ${#entries[@]} -gt 0 ] || fail "no desktop entry in $root/usr/share/applications"
[ ${#metainfos[@]} -gt 0 ] || fail "no metainfo in $root/usr/share/metainfo"

for entry in "${entries[@]}"; do
  echo "== desktop-file-validate ${entry#"$root"/}"
  said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects $entry"
  [ -z "$said" ] || echo "$said"
  if echo "$said" | grep -Eq '(^|: )(error|warning): '; then
    fail "desktop-file-validate finds errors or warnings in $entry"
  fi
done

echo "== appstreamcli validate-tree $root"
appstreamcli validate-tree --pedantic --no-net --explain "$root" ||
  fail "appstreamcli finds errors or warnings in the metainfo under $root"

if [ $failures -ne 0 ]; then
  echo "check_desktop_files: $root FAILED ($failures problems)" >&2
  exit 1
fi
echo "check_desktop_files: the desktop entry and metainfo under $root are fine"
