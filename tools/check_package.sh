#!/usr/bin/env bash
# Builds the Debian package in a configured build folder and checks what it
# holds: the program in usr/bin, its manual page in section 6, and a
# dependency on the ncurses runtime.
#
#   tools/check_package.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$1
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "check_package: $tool is not installed" >&2; exit 1; }
done
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "check_package: $build has no package rules (configure it with the sudbinka program first)" >&2
  exit 1
fi

rm -f "$build"/sudbinka_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/sudbinka_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "check_package: cpack made no single sudbinka_*.deb in $build" >&2
  exit 1
fi
deb=${debs[0]}

failures=0
fail() {
  echo "check_package: $*" >&2
  failures=$((failures + 1))
}

contents=$(dpkg-deb -c "$deb")
echo "$contents"
# dpkg-deb -c lists "mode owner/group size date time ./path".
echo "$contents" | grep -Eq '^-rwxr-xr-x .* \./usr/bin/sudbinka$' ||
  fail "no executable ./usr/bin/sudbinka"
echo "$contents" | grep -Eq '^-rw-r--r-- .* \./usr/share/man/man6/sudbinka\.6(\.gz)?$' ||
  fail "no manual page ./usr/share/man/man6/sudbinka.6"
strays=$(echo "$contents" | awk '{print $NF}' |
  grep -Ev '^\./$|^\./usr/$|^\./usr/(bin|share|share/man|share/man/man6)/$' |
  grep -Ev '^\./usr/bin/sudbinka$|^\./usr/share/man/man6/sudbinka\.6(\.gz)?$' || true)
[ -z "$strays" ] || fail "unexpected files in the package: $strays"

package=$(dpkg-deb -f "$deb" Package)
section=$(dpkg-deb -f "$deb" Section)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Package: $package"
echo "Section: $section"
echo "Depends: $depends"
[ "$package" = sudbinka ] || fail "package name is '$package', not sudbinka"
[ "$section" = games ] || fail "section is '$section', not games"
echo "$depends" | grep -Eq '(^|, )(libncursesw6|libncurses6|libtinfo6)( |,|$)' ||
  fail "no dependency on the ncurses runtime (libncursesw6 or libtinfo6)"
echo "$depends" | grep -Eq '(^|, )libc6( |,|$)' || fail "no dependency on libc6"

if [ $failures -ne 0 ]; then
  echo "check_package: $deb FAILED ($failures problems)" >&2
  exit 1
fi
echo "check_package: $deb is fine"
