#!/usr/bin/env bash
# The desktop entry, the metainfo and the icons as `cmake --install` lays
# them out, validated as Debian's tools read them; then the metainfo's
# links: the homepage and the pictures of docs/ as screenshots when the
# build names their addresses, valid too, and none when it leaves them
# empty.
#
#   tests/desktop/desktop_files_test.sh BUILD_DIR
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/sudbinka-desktop.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$work/root/usr" >/dev/null
"$source/tools/check_desktop_files.sh" "$work/root" || fail "the installed desktop files"

metainfo=$work/root/usr/share/metainfo/org.example.sudbinka.metainfo.xml
write_metainfo() {
  cmake -DTEMPLATE="$source/packaging/org.example.sudbinka.metainfo.xml.in" \
    -DCHANGELOG="$source/packaging/changelog" -DOUT="$metainfo" "$@" \
    -P "$source/packaging/metainfo.cmake"
}

write_metainfo -DPAGE_URL=https://sudbinka.example.org/ \
  -DSCREENSHOTS_URL=https://sudbinka.example.org/docs/
"$source/tools/check_desktop_files.sh" "$work/root" || fail "the metainfo with its links"
grep -qx '  <url type="homepage">https://sudbinka.example.org/</url>' "$metainfo" ||
  fail "no homepage link to the page's address"
pictures=$(sed -n 's|^ *<image>https://sudbinka.example.org/docs/\([^<]*\)</image>$|\1|p' "$metainfo")
[ "$(echo "$pictures" | wc -w)" -ge 3 ] || fail "the screenshots are not the pictures of docs/: $pictures"
for picture in $pictures; do
  [ -f "$source/docs/$picture" ] || fail "the screenshot $picture is no picture in docs/"
done
[ "$(grep -c '<screenshot type="default">' "$metainfo")" -eq 1 ] ||
  fail "not exactly one default screenshot"

write_metainfo
if grep -Eq '<url|<screenshot' "$metainfo"; then
  fail "links without addresses: $(grep -E '<url|<screenshot' "$metainfo")"
fi

[ $failures -eq 0 ] || exit 1
echo "PASS: the desktop files, with the metainfo's links and without"
