#!/usr/bin/env bash
# Builds the Debian package in a configured build folder and checks it as
# Debian's games policy asks: the program in usr/games, its manual page
# compressed in section 6, the copyright and changelog under
# usr/share/doc/sudbinka, the desktop entry, AppStream metainfo and hicolor
# icons under usr/share, nothing else but lintian's overrides, the
# dependencies on the ncurses and C runtimes, the desktop files as
# desktop-file-validate and appstreamcli see them, and lintian with neither
# an error nor a warning. Then checks that `cmake --install` still gives the
# usual layout.
#
#   tools/check_package.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$1
for tool in cmake cpack dpkg-deb lintian; do
  command -v "$tool" >/dev/null || {
    package=$tool
    [ "$tool" = cpack ] && package=cmake
    [ "$tool" = dpkg-deb ] && package=dpkg
    echo "check_package: $tool is not installed; run: apt-get install $package" >&2
    exit 1
  }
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

# What the package holds: every file with its mode, and no other file.
app=org.example.sudbinka
icon_sizes="128 16 22 24 256 32 48 64"
expected_files="-rwxr-xr-x ./usr/games/sudbinka
-rw-r--r-- ./usr/share/applications/$app.desktop
-rw-r--r-- ./usr/share/doc/sudbinka/changelog.gz
-rw-r--r-- ./usr/share/doc/sudbinka/copyright
$(for size in $icon_sizes; do
  echo "-rw-r--r-- ./usr/share/icons/hicolor/${size}x$size/apps/$app.png"
done)
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/$app.svg
-rw-r--r-- ./usr/share/lintian/overrides/sudbinka
-rw-r--r-- ./usr/share/man/man6/sudbinka.6.gz
-rw-r--r-- ./usr/share/metainfo/$app.metainfo.xml"
contents=$(dpkg-deb -c "$deb")
echo "$contents"
# dpkg-deb -c lists "mode owner/group size date time ./path".
files=$(echo "$contents" | awk '$1 !~ /^d/ {print $1, $NF}' | LC_ALL=C sort -k2)
[ "$files" = "$expected_files" ] ||
  fail "the package's files are not as expected:
$(diff <(echo "$expected_files") <(echo "$files") || true)"
odd_folders=$(echo "$contents" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") {print}')
[ -z "$odd_folders" ] || fail "folders not drwxr-xr-x root/root: $odd_folders"
odd_owners=$(echo "$contents" | awk '$2 != "root/root" {print}')
[ -z "$odd_owners" ] || fail "files not owned by root/root: $odd_owners"

package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
section=$(dpkg-deb -f "$deb" Section)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Package: $package"
echo "Version: $version"
echo "Section: $section"
echo "Depends: $depends"
[ "$package" = sudbinka ] || fail "package name is '$package', not sudbinka"
[ "$section" = games ] || fail "section is '$section', not games"
echo "$depends" | grep -Eq '(^|, )(libncursesw6|libncurses6|libtinfo6)( |,|$)' ||
  fail "no dependency on the ncurses runtime (libncursesw6 or libtinfo6)"
echo "$depends" | grep -Eq '(^|, )libc6( |,|$)' || fail "no dependency on libc6"

# The files themselves: the program, the changelog and the copyright agree
# on the version and the format Debian reads them in.
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/sudbinka-package.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked/deb"
program_version=$("$unpacked/deb/usr/games/sudbinka" --version </dev/null || true)
[ "$program_version" = "Sudbinka $version" ] ||
  fail "the packaged program says '$program_version', the package is version $version"
changelog_top=$(zcat "$unpacked/deb/usr/share/doc/sudbinka/changelog.gz" | head -n 1)
[[ "$changelog_top" == "sudbinka ($version) "* ]] ||
  fail "the changelog's latest entry is '$changelog_top', not version $version"
copyright=$unpacked/deb/usr/share/doc/sudbinka/copyright
head -n 1 "$copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -q '^Files: \*$' "$copyright" || fail "the copyright file has no 'Files: *' paragraph"
for gz in usr/share/man/man6/sudbinka.6.gz usr/share/doc/sudbinka/changelog.gz; do
  gzip -t "$unpacked/deb/$gz" || fail "$gz is not a sound gzip file"
done
metainfo=$unpacked/deb/usr/share/metainfo/$app.metainfo.xml
if [ -f "$metainfo" ]; then
  grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\">" "$metainfo" ||
    fail "the metainfo's release is not version $version with its date"
fi

# The desktop entry and the metainfo as software centres read them.
"$(dirname "$0")"/check_desktop_files.sh "$unpacked/deb" || fail "the desktop files are not valid"

echo "== lintian"
lintian --fail-on error,warning --display-info --show-overrides "$deb" ||
  fail "lintian reports errors or warnings"

# The install rules are not the package's layout.
cmake --install "$build" --prefix "$unpacked/prefix" >/dev/null
for path in bin/sudbinka share/man/man6/sudbinka.6 share/applications/$app.desktop \
  share/metainfo/$app.metainfo.xml share/icons/hicolor/48x48/apps/$app.png \
  share/icons/hicolor/scalable/apps/$app.svg; do
  [ -f "$unpacked/prefix/$path" ] || fail "cmake --install put no $path under its prefix"
done

if [ $failures -ne 0 ]; then
  echo "check_package: $deb FAILED ($failures problems)" >&2
  exit 1
fi
echo "check_package: $deb is fine"
